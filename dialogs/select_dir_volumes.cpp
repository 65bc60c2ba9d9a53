// The file selection dialog's volumes: the mounted ones in the drive list, which of them holds
// a directory, and the free space of the chosen one.

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>

#include "select_dir_dlg.h"
#include "select_dir_parts.h"

namespace dialogs {

using select_dir::ShowFitting;
using select_dir::Text;

// A negative count, which ShowFreeSpace passes for a volume that is not ready, is shown as 0. The
// division rounds down, so 2047 bytes read as 1.
QString FreeSpaceLine(qint64 freeBytes) {
    const qint64 kilobytes = freeBytes > 0 ? freeBytes / 1024 : 0;
    return Text("   Свободно: ", "   Free: ") + QString::number(kilobytes) +
           Text(" kB", " kBytes.");
}

// The longest matching root wins: with the roots /, /media and /media/usb, the path /media/usb/a
// gives the last. The added slash keeps /media/usb2 from matching /media/usb, and / needs its own
// test because it already ends in one. Without a list or a match the result is -1.
int TSelectDirDlg::DriveIndexOf(const QString& path) const {
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; DriveList && i < DriveList->count(); ++i) {
        const QString root = DriveList->itemData(i).toString();
        const bool inside =
            root == QLatin1String("/") || path == root || path.startsWith(root + QLatin1Char('/'));
        if (inside && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}

void TSelectDirDlg::ShowFreeSpace() {
    if (!FreeLabel || !DriveList) return;
    const QStorageInfo volume(DriveList->currentData().toString());
    ShowFitting(FreeLabel,
                FreeSpaceLine(volume.isValid() && volume.isReady() ? volume.bytesAvailable() : -1));
}

// No network-drive dialog exists here; the button re-reads the mounted volumes, so a volume
// mounted meanwhile can be chosen.
void TSelectDirDlg::NetClick() {
    const QString current = DirList ? directory_ : QDir::currentPath();
    if (DriveList) {
        // Taken out before the delete, so that the tab order keeps no pointer to a destroyed
        // widget.
        tabOrder_.removeOne(DriveList);
        delete DriveList;
    }
    DriveList = new QComboBox(this);
    DriveList->setObjectName("DriveList");
    PlaceInTabOrder(DriveList, 2);
    DriveList->setGeometry(6, 40, 200, 24);

    // The root directory stays first, outside the sort below, so index 0 exists as the fallback
    // when DriveIndexOf finds nothing.
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (volume.isValid() && volume.isReady() && QFileInfo(root).isDir() &&
            !roots.contains(root))
            roots << root;
    }
    std::sort(roots.begin() + 1, roots.end());
    {
        const QSignalBlocker quiet(DriveList);
        const QIcon drive = style()->standardIcon(QStyle::SP_DriveHDIcon);
        for (const QString& root : roots) DriveList->addItem(drive, root, root);
        DriveList->setCurrentIndex(qMax(0, DriveIndexOf(current)));
    }
    connect(DriveList, &QComboBox::currentIndexChanged, this, &TSelectDirDlg::DriveListChange);
    // A child made after its parent was shown stays hidden until it is shown itself.
    if (isVisible()) DriveList->show();
    DriveListChange();
}

void TSelectDirDlg::DriveListChange() {
    if (!DriveList) return;
    const int volume = DriveList->currentIndex();
    // A directory already on the chosen volume is kept, so re-reading the list does not send the
    // user back to the volume's root.
    if (DirList && volume >= 0 && DriveIndexOf(directory_) != volume)
        EnterDirectory(DriveList->itemData(volume).toString());
    ShowFreeSpace();
    DirListChange();
}

}  // namespace dialogs
