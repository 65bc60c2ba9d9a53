#pragma once
// The program's own directory and file selection dialog.

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace dialogs {

class TPathLabel;

// The line under the path for a volume with freeBytes free (-1: unknown), in DialogLanguage.
QString FreeSpaceLine(qint64 freeBytes);
// The same line once a file of this size (-1: unreadable) is selected.
QString SizeLine(qint64 bytes);

// Modal dialog choosing a directory (mode 0), an existing file (1) or a name to write (2).
// DirEdit always holds the result-to-be. The controls are kept in step by the handlers below,
// which change the process's current directory while the user browses; RunSelectDialog puts it
// back. Use it through RunSelectDialog, which also applies the result rules of the modes.
class TSelectDirDlg : public QDialog {
    Q_OBJECT
  public:
    TSelectDirDlg(const QString& caption, int mode, const QString& startName,
                  const QString& filter);

    QListWidget* DirList = nullptr;  // ".." and the subdirectories of the browsed directory
    QLineEdit* DirEdit = nullptr;
    QComboBox* DriveList = nullptr;  // the mounted volumes, "/" first; item data: the root path
    TPathLabel* DirLabel = nullptr;
    QLabel* FreeLabel = nullptr;
    QComboBox* FilterComboBox = nullptr;  // item data: the mask
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* NetButton = nullptr;
    QListWidget* FileList = nullptr;  // the normal files of the browsed directory

    void SetStartPath(const QString& startName);
    QString SelectedPath() const;
    // The browsed directory, absolute, with no trailing "/" except for the root.
    QString Directory() const { return directory_; }
    int Mode() const { return FMode; }

  public slots:
    void DirListClick(QListWidgetItem* item);
    void DirListChange();
    void FileListChange();
    void FileListDblClick();
    void DriveListChange();
    void NetClick();
    // Choosing a file (mode 1): shows the path field in the path line's place, holding `text`,
    // so that a path can be typed or pasted (Ctrl+L, Ctrl+V, or "/" or "~" typed in a list).
    void OpenPathField(const QString& text);
    // Mode 1 with the path field shown: a typed folder is browsed into, a missing file is
    // named in a notice, and the dialog closes only on a file that is there.
    void accept() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool FReady = false;
    quint8 FMode = 0;
    QString directory_;
    QString proposedName_;  // mode 2: the start name when it names a file, offered in DirEdit
    QList<QWidget*> tabOrder_;

    void MakePathLine(const QString& filter);
    void MakeLists();
    void MakeButtons();
    void TakeFocus();
    void FillFilters(const QString& filter);
    void PlaceInTabOrder(QWidget* control, int position);
    bool EnterDirectory(const QString& path);
    void FillDirList();
    void FillFileList();
    QString CurrentMask() const;
    int DriveIndexOf(const QString& path) const;
    void ShowFreeSpace();
    QString PastedPath() const;  // the clipboard's first line, a file URL as its path
};

}  // namespace dialogs
