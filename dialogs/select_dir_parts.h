#pragma once
// What the parts of the file selection dialog share: its texts in the dialog's language, a line
// that must fit, and the move of the process into a directory.

#include <unistd.h>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <cerrno>

#include "dialog_kit.h"

namespace dialogs::select_dir {

inline QString Text(const char* russian, const char* english) {
    return DialogLanguage == 0 ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

// The line is only 150 pixels wide and a large disk has many kilobytes: a smaller font keeps
// the number whole.
inline void ShowFitting(QLabel* label, const QString& text) {
    label->setText(text);
    QFont font = label->parentWidget()->font();
    while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(text) > label->width())
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

inline int ChangeDirectory(const QString& path) {
    return ::chdir(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}

}  // namespace dialogs::select_dir
