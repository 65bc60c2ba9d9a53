#include "select_dir_dlg.h"

#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "dialog_kit.h"
#include "engine/files/io_error.h"
#include "path_label.h"
#include "screen_placement.h"
#include "select_dir_parts.h"

namespace dialogs {

using select_dir::ChangeDirectory;
using select_dir::Text;

namespace {

constexpr int kClientWidth = 368;
constexpr int kClientHeight = 334;
constexpr int kFileItemHeight = 17;
constexpr int kGreyedItemHeight = 13;

// Gives every row of a list the same fixed height.
class FixedRowHeight : public QStyledItemDelegate {
  public:
    FixedRowHeight(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

  private:
    int height_;
};

QListWidget* NewList(QWidget* parent, int rowHeight) {
    auto* list = new QListWidget(parent);
    list->setItemDelegate(new FixedRowHeight(rowHeight, list));
    list->setUniformItemSizes(true);
    list->setFocusPolicy(Qt::StrongFocus);
    // A horizontal scroll bar would cut the last row in half; long names are elided instead.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

// The list keeps its place and width and becomes as high as the whole rows that fit in the
// height it was given, so it never shows part of a row.
void ShowWholeRows(QListWidget* list, const QRect& bounds, int rowHeight) {
    list->setGeometry(bounds);
    list->ensurePolished();
    const int frame = bounds.height() - list->contentsRect().height();
    const int rows = std::max(1, (bounds.height() - frame) / rowHeight);
    list->resize(bounds.width(), frame + rows * rowHeight);
}

}  // namespace

TSelectDirDlg::TSelectDirDlg(const QString& caption, int mode, const QString& startName,
                             const QString& filter)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    FReady = false;
    setWindowTitle(caption);
    FMode = quint8(mode);
    setFixedSize(kClientWidth, kClientHeight);
    MakePathLine(filter);
    NetClick();
    MakeLists();
    MakeButtons();
    DirListChange();
    SetStartPath(startName);
    TakeFocus();
    FillFilters(filter);
    // The write command proposes a full name; offering it saves retyping it, where the directory
    // alone would be offered otherwise.
    if (FMode == 2 && !proposedName_.isEmpty()) {
        DirEdit->setText(proposedName_);
        DirEdit->selectAll();
    }
    // Files are shown for orientation only when a directory is chosen; at a resolution other than
    // the 96 dpi the dialog was drawn for, they are grey in every mode.
    if (FMode == 0 || qRound(ScreenResolution(this)) != 96) {
        QPalette greyed = FileList->palette();
        greyed.setColor(QPalette::Text, greyed.color(QPalette::Disabled, QPalette::Text));
        FileList->setPalette(greyed);
    }
    CentreOnScreen(this);
    FReady = true;
}

// The path line (or the edit of a name to write) and, beside the volumes, the filter or the
// free space.
void TSelectDirDlg::MakePathLine(const QString& filter) {
    DirEdit = new QLineEdit(this);
    DirEdit->setObjectName("DirEdit");
    PlaceInTabOrder(DirEdit, 0);
    DirEdit->setGeometry(6, 6, 356, 24);
    DirEdit->setHidden(FMode != 2);

    DirLabel = new TPathLabel(this);
    DirLabel->setObjectName("DirLabel");
    DirLabel->setGeometry(DirEdit->geometry());
    DirLabel->setHidden(FMode == 2);

    FilterComboBox = new QComboBox(this);
    FilterComboBox->setObjectName("FilterComboBox");
    PlaceInTabOrder(FilterComboBox, 0);
    FilterComboBox->setGeometry(212, 40, 150, 24);
    FilterComboBox->setHidden(!filter.contains(QLatin1Char('|')));
    connect(FilterComboBox, &QComboBox::currentIndexChanged, this, &TSelectDirDlg::DirListChange);

    FreeLabel = new QLabel(this);
    FreeLabel->setObjectName("FreeLabel");
    FreeLabel->setTextFormat(Qt::PlainText);
    FreeLabel->setGeometry(FilterComboBox->geometry());
    FreeLabel->setHidden(!FilterComboBox->isHidden());
}

// The subdirectories and the files of the browsed directory.
void TSelectDirDlg::MakeLists() {
    DirList = NewList(this, kFileItemHeight);
    DirList->setObjectName("DirList");
    PlaceInTabOrder(DirList, 1);
    ShowWholeRows(DirList, QRect(6, 74, 200, kClientHeight - 118), kFileItemHeight);
    DirList->viewport()->installEventFilter(this);
    connect(DirList, &QListWidget::itemClicked, this, &TSelectDirDlg::DirListClick);
    directory_ = QDir::cleanPath(QDir::currentPath());
    FillDirList();

    const int fileRowHeight = FMode == 0 ? kGreyedItemHeight : kFileItemHeight;
    FileList = NewList(this, fileRowHeight);
    FileList->setObjectName("FileList");
    PlaceInTabOrder(FileList, 6);
    ShowWholeRows(FileList, QRect(212, 74, 150, kClientHeight - 118), fileRowHeight);
    connect(FileList, &QListWidget::itemSelectionChanged, this, &TSelectDirDlg::FileListChange);
    if (FMode != 0)
        connect(FileList, &QListWidget::itemDoubleClicked, this, &TSelectDirDlg::FileListDblClick);
}

void TSelectDirDlg::MakeButtons() {
    NetButton = new QPushButton(Text("Сеть...", "Network..."), this);
    NetButton->setObjectName("NetButton");
    PlaceInTabOrder(NetButton, 3);
    connect(NetButton, &QPushButton::clicked, this, &TSelectDirDlg::NetClick);
    // Below the height the list was given, not the whole rows it shows.
    NetButton->setGeometry(6, kClientHeight - 118 + 84, 70, 24);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName("OKButton");
    PlaceInTabOrder(OKButton, 4);
    OKButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    OKButton->setGeometry(DirList->x() + 130, NetButton->y(), 70, 24);

    CancelButton = new QPushButton(Text("Отмена", "Cancel"), this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    CancelButton->setGeometry(FileList->x() + 80, NetButton->y(), 70, 24);
    PlaceInTabOrder(CancelButton, 5);

    // Hints only in Russian: the English texts carry none.
    if (DialogLanguage == 0) {
        NetButton->setToolTip(QString::fromUtf8("Если Вам нужно на соседнюю Windows-машину"));
        OKButton->setToolTip(QString::fromUtf8("Нажмете, когда выбор сделан"));
    }
}

void TSelectDirDlg::TakeFocus() {
    // A name is to be typed in mode 2: the edit takes the focus, with its text selected so that
    // typing replaces it.
    if (FMode == 2) {
        DirEdit->setFocus();
        DirEdit->installEventFilter(this);
    } else {
        (FMode == 0 ? DirList : FileList)->setFocus();
    }
    // Choosing a file, a path can also be typed or pasted: the path field takes the path line's
    // place on demand, so the dialog opens as it always did.
    if (FMode == 1) {
        DirEdit->installEventFilter(this);
        FileList->installEventFilter(this);
        DirList->installEventFilter(this);
        // From any control; the lists also take the keys themselves (see eventFilter), should
        // the shortcut not reach them.
        auto* locate = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
        connect(locate, &QShortcut::activated, this, [this] { OpenPathField(DirEdit->text()); });
        auto* paste = new QShortcut(QKeySequence::Paste, this);
        connect(paste, &QShortcut::activated, this, [this] { OpenPathField(PastedPath()); });
        if (DialogLanguage == 0)
            DirLabel->setToolTip(
                QString::fromUtf8("Ctrl+L, Ctrl+V или «/» — ввести или вставить путь к файлу"));
    }
}

// The filter's choices: "name|mask|name|mask" gives one each, a bare mask one.
void TSelectDirDlg::FillFilters(const QString& filter) {
    if (filter.contains(QLatin1Char('|'))) {
        const QStringList parts = filter.split(QLatin1Char('|'));
        for (int i = 0; i < parts.size(); i += 2) {
            const QString mask = i + 1 < parts.size() ? parts[i + 1] : parts[i];
            FilterComboBox->addItem(parts[i], mask);
        }
    } else {
        const QString mask = filter.isEmpty() ? QStringLiteral("*.*") : filter;
        FilterComboBox->addItem(mask, mask);
    }
}

void TSelectDirDlg::PlaceInTabOrder(QWidget* control, int position) {
    tabOrder_.insert(qBound(0, position, int(tabOrder_.size())), control);
    for (int i = 1; i < tabOrder_.size(); ++i) setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
}

bool TSelectDirDlg::eventFilter(QObject* watched, QEvent* event) {
    // A single click already enters a directory; the second click of a double click would
    // otherwise enter whatever directory the rebuilt list shows under the mouse.
    if (DirList && watched == DirList->viewport() && event->type() == QEvent::MouseButtonDblClick)
        return true;
    // Enter after a directory's name opens that directory, as a click in the list would, where
    // the dialog would otherwise close with no file chosen.
    // Choosing a file: "/" or "~" typed in a list starts a path, as in other file choosers;
    // other letters still find a name in the list.
    if (FMode == 1 && DirEdit->isHidden() && (watched == FileList || watched == DirList) &&
        event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        if (typed == QLatin1String("/") || typed == QLatin1String("~")) {
            OpenPathField(typed);
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            OpenPathField(PastedPath());
            return true;
        }
        if (key->key() == Qt::Key_L && key->modifiers() == Qt::ControlModifier) {
            OpenPathField(DirEdit->text());
            return true;
        }
    }
    if (watched == DirEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QString typed = DirEdit->text();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !typed.isEmpty() &&
            QFileInfo(typed).isDir()) {
            EnterDirectory(typed);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TSelectDirDlg::PastedPath() const {
    // The first line; a file manager copies a file as its URL.
    QString text = QGuiApplication::clipboard()->text().trimmed().section(QLatin1Char('\n'), 0, 0);
    text = text.trimmed();
    if (text.startsWith(QLatin1String("file://"))) text = QUrl(text).toLocalFile();
    return text;
}

void TSelectDirDlg::OpenPathField(const QString& text) {
    if (FMode != 1) return;
    DirLabel->hide();
    DirEdit->show();
    DirEdit->setText(text);
    DirEdit->setFocus();
    // A path taken whole (Ctrl+L) is replaced by typing; a started one goes on.
    if (text.size() > 1) DirEdit->selectAll();
}

void TSelectDirDlg::accept() {
    if (FMode != 1 || DirEdit->isHidden()) {
        QDialog::accept();
        return;
    }
    QString typed = DirEdit->text().trimmed();
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        typed = QDir::homePath() + typed.mid(1);
    // The browsed folder is the process's current one: a relative name is read from there, and
    // the caller gets the whole path, since the current folder goes back when the dialog closes.
    const QString path = QDir::cleanPath(QDir(directory_).absoluteFilePath(typed));
    const QFileInfo info(path);
    // Nothing typed, or the browsed folder itself: as OK without a file.
    if (typed.isEmpty() || path == directory_) {
        QDialog::accept();
        return;
    }
    if (info.isDir()) {
        EnterDirectory(path);
        return;
    }
    if (!info.exists()) {
        ShowNotice(path + QLatin1Char('\r') + QString::fromLocal8Bit(std::strerror(ENOENT)),
                   kError, this);
        DirEdit->setFocus();
        DirEdit->selectAll();
        return;
    }
    DirEdit->setText(path);
    QDialog::accept();
}

void TSelectDirDlg::SetStartPath(const QString& startName) {
    if (startName.isEmpty()) return;
    const QString callerDirectory = QDir::currentPath();
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(startName));
    const bool isDirectory = QFileInfo(path).isDir();
    QString directory = isDirectory ? path : path.left(path.lastIndexOf(QLatin1Char('/')));
    if (directory.isEmpty()) directory = QStringLiteral("/");
    if (EnterDirectory(directory)) {
        if (!isDirectory) proposedName_ = path;
    } else {
        EnterDirectory(callerDirectory);
    }
}

QString TSelectDirDlg::SelectedPath() const {
    return DirLabel ? DirLabel->text() : QString();
}

namespace {

void RestoreCurrentDirectory(const QString& saved) {
    if (saved.isEmpty()) return;  // it was gone already when the dialog opened
    if (const int error = ChangeDirectory(saved)) {
        throw engine::IoError("Cannot return to " + std::string(QFile::encodeName(saved)) + ": " +
                              std::strerror(error));
    }
}

QString RunDialog(const QString& caption, int mode, const QString& startName,
                  const QString& filter) {
    // No drive letters to fall back on here; a caller without a name starts at home.
    const QString start = startName.isEmpty() ? QDir::homePath() : startName;
    TSelectDirDlg dialog(caption, mode, start, filter);
    QString result = dialog.exec() == QDialog::Accepted ? dialog.DirEdit->text() : QString();
    // A result ending in "/" names a directory, not a file.
    if (mode != 0 && WithTrailingBackslash(result) == result) result.clear();
    return result;
}

}  // namespace

QString RunSelectDialog(const QString& caption, int mode, const QString& startName,
                        const QString& filter) {
    const QString saved = QDir::currentPath();
    QString result;
    try {
        result = RunDialog(caption, mode, startName, filter);
    } catch (...) {
        RestoreCurrentDirectory(saved);
        throw;
    }
    RestoreCurrentDirectory(saved);
    return result;
}

QString SelectInputFile(const QString& caption, const QString& startName, const QString& filter) {
    return RunSelectDialog(caption, 1, startName, filter);
}

QString SelectOutputFile(const QString& caption, const QString& startName, const QString& filter) {
    return RunSelectDialog(caption, 2, startName, filter);
}

}  // namespace dialogs
