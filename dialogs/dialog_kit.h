#pragma once
// The dialog kit as the rest of the program uses it: the notice box, the file selection dialog
// and two small file-name routines. Texts are QStrings; the window converts the engine's
// Windows-1251 bytes and the operating system's file-name bytes at its edge.

#include <QString>
#include <QtGlobal>

class QWidget;

namespace dialogs {

// 0: Russian captions and texts; anything else: English. The window sets 0 when it first shows.
extern unsigned char DialogLanguage;

// The same numbers as engine::NoticeKind.
enum NoticeKind : int {
    kWarning = 0,
    kError = 1,
    kInformation = 2,
    kConfirmation = 3,
    kCustom = 4
};

// A modal box with the kind's icon and the text (a CR starts a new line) and no buttons; any key
// or click closes it. Returns when the box is closed and destroyed.
void ShowNotice(const QString& text, int kind, QWidget* parent = nullptr);

// mode 0: a directory (the result keeps its trailing "/"); 1: an existing file; 2: a name to write.
// Returns the chosen path, or an empty string when the user cancelled or chose no file.
// The process's current directory is the same on return as on entry.
QString RunSelectDialog(const QString& caption, int mode, const QString& startName,
                        const QString& filter);
QString SelectInputFile(const QString& caption, const QString& startName, const QString& filter);
QString SelectOutputFile(const QString& caption, const QString& startName, const QString& filter);

// The file's size in bytes, or -1 when it cannot be opened for reading.
qint64 FileSizeOfName(const QString& name);

// path with one "/" added, unless it is empty or already ends with "/".
QString WithTrailingBackslash(const QString& path);

}  // namespace dialogs
