// The file selection dialog's listing: the directory entered, its subdirectories and the files
// that fit the chosen mask, and the path line that follows the choice.

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStyle>
#include <cstring>

#include "dialog_kit.h"
#include "path_label.h"
#include "select_dir_dlg.h"
#include "select_dir_parts.h"

namespace dialogs {

using select_dir::ChangeDirectory;
using select_dir::ShowFitting;
using select_dir::Text;

namespace {

// Masks of the filter format ("*.txt;*.doc") as QDir name filters. "*.*" means every file, as
// users of the filter format expect, also names without a dot.
QStringList NameFilters(const QString& mask) {
    QStringList filters;
    for (const QString& part : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        filters << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    if (filters.isEmpty()) filters << QStringLiteral("*");
    return filters;
}

}  // namespace

QString SizeLine(qint64 bytes) {
    return Text("   Размер: ", "   Size: ") + QString::number(bytes) + Text(" байт.", " bytes.");
}

// A directory is entered as a shell does: the process moves there, so a name typed without a
// directory and every relative name refer to it while the dialog is open.
bool TSelectDirDlg::EnterDirectory(const QString& path) {
    const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const int error = ChangeDirectory(target);
    if (error != 0) {
        if (FReady) {
            ShowNotice(target + QLatin1Char('\r') + QString::fromLocal8Bit(std::strerror(error)),
                       kError, this);
        }
        return false;
    }
    directory_ = target;
    FillDirList();
    DirListChange();
    return true;
}

void TSelectDirDlg::FillDirList() {
    if (!DirList) return;
    DirList->clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QDir dir(directory_);
    if (directory_ != QLatin1String("/")) {
        auto* up = new QListWidgetItem(folder, QStringLiteral(".."), DirList);
        up->setData(Qt::UserRole, QFileInfo(directory_).path());
    }
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(folder, name, DirList);
        item->setData(Qt::UserRole, dir.filePath(name));
    }
}

void TSelectDirDlg::FillFileList() {
    const QSignalBlocker quiet(FileList);
    FileList->clear();
    FileList->addItems(
        QDir(directory_)
            .entryList(NameFilters(CurrentMask()), QDir::Files, QDir::Name | QDir::IgnoreCase));
}

QString TSelectDirDlg::CurrentMask() const {
    if (!FilterComboBox || FilterComboBox->count() == 0) return QStringLiteral("*.*");
    return FilterComboBox->currentData().toString();
}

void TSelectDirDlg::DirListClick(QListWidgetItem* item) {
    if (DirList && item) EnterDirectory(item->data(Qt::UserRole).toString());
}

void TSelectDirDlg::DirListChange() {
    if (!DirList || !FileList || !DirLabel || !DirEdit) return;
    // Browsing crosses mount points; the volume combo and its free space follow the directory.
    const int volume = DriveIndexOf(directory_);
    if (DriveList && volume >= 0 && volume != DriveList->currentIndex()) {
        const QSignalBlocker quiet(DriveList);
        DriveList->setCurrentIndex(volume);
        ShowFreeSpace();
    }
    DirLabel->setText(WithTrailingBackslash(directory_));
    FillFileList();
    DirEdit->setText(DirLabel->text());
    DirEdit->selectAll();
    if (FReady && !DirEdit->isHidden()) DirEdit->setFocus();
}

void TSelectDirDlg::FileListChange() {
    if (!FileList) return;
    const QList<QListWidgetItem*> selected = FileList->selectedItems();
    if (FMode == 0) {
        FileList->clearSelection();
        return;
    }
    if (!DirLabel || !DirEdit) return;
    if (!selected.isEmpty()) DirLabel->setText(QDir(directory_).filePath(selected.first()->text()));
    DirEdit->setText(DirLabel->text());
    DirEdit->selectAll();
    if (FReady && !DirEdit->isHidden()) DirEdit->setFocus();
    if (!SelectedPath().isEmpty() && !selected.isEmpty() && FreeLabel)
        ShowFitting(FreeLabel, SizeLine(FileSizeOfName(SelectedPath())));
}

void TSelectDirDlg::FileListDblClick() {
    FileListChange();
    accept();
}

}  // namespace dialogs
