#include "fm_recode.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWindow>

#include "cp1251.h"
#include "detect_command.h"
#include "dialog_port.h"
#include "find_bar.h"
#include "gauge.h"
#include "help_text.h"
#include "help_view.h"
#include "hex_view_model.h"
#include "mail_reader.h"
#include "message_bar.h"
#include "native_title.h"
#include "notices.h"
#include "program_icon.h"
#include "questions.h"
#include "status_line.h"
#include "repair_command.h"
#include "row_view.h"
#include "text_codec.h"
#include "text_view_model.h"
#include "whole_line_delegate.h"
#include "window_fonts.h"
#include "window_port.h"

using engine::operator""_w;

namespace {

void SetBaseColor(QWidget* widget, const QColor& color) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Base, color);
    widget->setPalette(pal);
}

constexpr std::string_view kInitialCaption = "Просмотр и перекодировка текстовых файлов "_w;

}  // namespace

TfmRecode::TfmRecode(engine::DialogPort* dialogs, engine::FileSystem* files, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("fmRecode"));
    setWindowIcon(recode::ProgramIcon());
    block_ =
        files ? std::make_unique<engine::BlockFile>(*files) : std::make_unique<engine::BlockFile>();
    createComponents();
    createActions();

    textModel_ = std::make_unique<recode::TextViewModel>(ListBox1);
    hexModel_ = std::make_unique<recode::HexViewModel>(ListBox2);
    ListBox1->setModel(textModel_.get());
    ListBox1->setItemDelegate(new recode::WholeLineDelegate(*textModel_, ListBox1));
    ListBox2->setModel(hexModel_.get());
    connect(hexModel_.get(), &recode::HexViewModel::sourceCut, this, [this] {
        messageBar->showMessage(recode::FromMessage(engine::FileCutMessage(state_.InputFileName)),
                                {});
    });
    connect(textModel_.get(), &recode::TextViewModel::sourceCut, this, [this] {
        messageBar->showMessage(
            recode::FromMessage(engine::FileCutMessage(state_.InputFileName, true)), {});
    });
    connect(findBar, &recode::FindBar::findRequested, this, &TfmRecode::findNext);
    connect(findBar, &recode::FindBar::closeRequested, this, &TfmRecode::closeFind);
    for (recode::RowView* list : {ListBox1, ListBox2}) {
        connect(list, &recode::RowView::currentRowChanged, this, &TfmRecode::updateStatus);
        connect(list, &recode::RowView::currentColumnChanged, this, &TfmRecode::updateStatus);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            QMenu* menu = contextMenu(list == ListBox2 ? engine::kHexView : engine::kTextView);
            menu->exec(list->viewport()->mapToGlobal(at));
            menu->deleteLater();
        });
        // Ctrl with the wheel zooms.
        list->viewport()->installEventFilter(this);
    }
    helpPort_ = std::make_unique<recode::HelpViewPort>(Memo1);
    setAcceptDrops(true);
    gauge_ = std::make_unique<recode::Gauge>(Gauge1);
    windowPort_ = std::make_unique<recode::WindowAdapter>(*this);
    if (!dialogs) {
        ownDialogs_ = std::make_unique<recode::DialogKitPort>(this);
        dialogs = ownDialogs_.get();
    }
    ownQuestions_ = std::make_unique<recode::QuestionBoxes>(this);
    questions_ = ownQuestions_.get();
    outputCheck_ = std::make_unique<recode::OverwriteCheck>(
        *dialogs, [this](const std::string& name) { return mayWriteOver(name); });
    session_ = std::make_unique<engine::Session>(engine::Session{
        state_, *block_, *textModel_, *hexModel_, *helpPort_, *windowPort_, *outputCheck_});
    session_->letters = &mail::MailReader();

    windowPort_->setCaption(std::string(kInitialCaption));
    syncMenu();
    tablesAhead_ = std::thread([] {
        engine::PrepareDetector();
        engine::PrepareRepair();
    });

    // The client area below the menu bar is 606 x 429; with a usual frame that makes 614 x 475.
    move(150, 45);
    resize(606, 429 + menuBar()->sizeHint().height());
}

TfmRecode::~TfmRecode() {
    tablesAhead_.join();
    // The views hold pointers to the models; let them go first.
    ListBox1->setModel(nullptr);
    ListBox2->setModel(nullptr);
    setBusyCursor(false);
}

engine::HelpView& TfmRecode::helpPort() {
    return *helpPort_;
}
engine::WindowPort& TfmRecode::windowPort() {
    return *windowPort_;
}

void TfmRecode::createComponents() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    setCentralWidget(Panel1);

    // Created in this order so that each lies in front of those before it: the help view is in
    // front at start.
    Gauge1 = new QProgressBar(Panel1);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setFixedHeight(26);
    Gauge1->setVisible(false);

    ListBox2 = new recode::RowView(Panel1);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->setFont(recode::FixedPitchFont());
    ListBox2->setSelectionMode(QAbstractItemView::SingleSelection);

    ListBox1 = new recode::RowView(Panel1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetBaseColor(ListBox1, palette().color(QPalette::Button));

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(recode::FixedPitchFont());
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetBaseColor(Memo1, Qt::white);
    QStringList help;
    for (std::string_view line : engine::HelpText()) help.push_back(recode::FromMessage(line));
    Memo1->setPlainText(help.join(QLatin1Char('\n')));

    for (QWidget* view : {static_cast<QWidget*>(ListBox2), static_cast<QWidget*>(ListBox1),
                          static_cast<QWidget*>(Memo1)}) {
        view->setContextMenuPolicy(Qt::NoContextMenu);
        view->installEventFilter(this);
    }
    setTabOrder(ListBox1, Memo1);
    setTabOrder(Memo1, ListBox2);

    // The three views share one rectangle, only the one in front shown; the gauge takes a strip
    // below it while it is shown.
    auto* viewArea = new QWidget(Panel1);
    viewArea->setObjectName(QStringLiteral("viewArea"));
    viewArea->installEventFilter(this);
    viewArea_ = viewArea;
    auto* views = new QStackedLayout(viewArea);
    views->setContentsMargins(0, 0, 0, 0);
    views->addWidget(ListBox2);
    views->addWidget(ListBox1);
    views->addWidget(Memo1);
    views->setCurrentWidget(Memo1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(0);
    messageBar = new recode::MessageBar(Panel1);
    panelLayout->addWidget(messageBar);
    findBar = new recode::FindBar(Panel1);
    panelLayout->addWidget(findBar);
    panelLayout->addWidget(viewArea, 1);
    panelLayout->addWidget(Gauge1);
    statusLine = new recode::StatusLine(this);
    statusLine->setVisible(false);
    setStatusBar(statusLine);
}

QWidget* TfmRecode::viewWidget(int view) const {
    switch (view) {
        case engine::kHelpView:
            return Memo1;
        case engine::kTextView:
            return ListBox1;
        case engine::kHexView:
            return ListBox2;
        default:
            return nullptr;
    }
}

void TfmRecode::setBusyCursor(bool busy) {
    if (busy == busyCursor_) return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool TfmRecode::guarded(const std::function<void()>& work) {
    // Handlers call one another; only the outermost one stands at the window's edge.
    if (commandDepth_ > 0) {
        work();
        return false;
    }
    ++commandDepth_;
    const std::uint64_t clears = textModel_->clears();
    beginWork();
    textModel_->selectionToMarks();
    QString error;
    bool failed = false, stopped = false;
    try {
        work();
    } catch (const recode::WorkStopped&) {
        stopped = true;
    } catch (const std::exception& e) {
        failed = true;
        error = QString::fromLocal8Bit(e.what());
    }
    --commandDepth_;
    if (failed || stopped) restoreAfterError();
    textModel_->marksToSelection();
    endWork();
    // A read put a new text in place: the edits of the one before cannot be undone on it.
    if (textModel_->clears() != clears && !keepHistory_) history_.clear();
    syncMenu();
    if (failed) QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), error);
    return stopped;
}

void TfmRecode::beginWork() {
    stopWork_ = false;
    if (working_) return;
    working_ = true;
    qApp->installEventFilter(this);
}

void TfmRecode::endWork() {
    if (!working_) return;
    // Keys and clicks that came while the work ran, and wait in the window system's queue,
    // go now, through the filter: an Esc meant for the work must not close the window after it.
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    qApp->removeEventFilter(this);
    working_ = false;
    stopWork_ = false;
}

// What the window takes while a command works: the events of its own widgets that the user
// makes are held back; a modal box the command shows is a window of its own and works as usual.
bool TfmRecode::heldBack(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close:
            break;
        default:
            return false;
    }
    const bool ours = watched == windowHandle() ||
                      (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this);
    if (!ours) return false;
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        stopWork_ = true;
    return true;
}

// A command broke off: put the window back as it is between commands.
void TfmRecode::restoreAfterError() {
    engine::RestoreAfterError(*session_);
}

void TfmRecode::ShowView(int view) {
    engine::ShowView(*session_, view);
    updateStatus();
}

void TfmRecode::showMessage(const QString& text, bool offerExact) {
    std::vector<recode::MessageAction> actions;
    QAction* repeat = lastCommand_;
    if (offerExact && repeat)
        actions.push_back({QStringLiteral("Перекодировать точно"), [this, repeat] {
                               setRules(engine::Rules::True);
                               if (repeat == mnuLinesRead)
                                   mnuLinesReadClick();
                               else if (readItems_.contains(repeat))
                                   mnuReadClick(repeat);
                               else
                                   mnuWriteClick(repeat);
                           }});
    messageBar->showMessage(text, std::move(actions));
}

void TfmRecode::clearMessage() {
    messageBar->clear();
}

void TfmRecode::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Creating the window gave it Qt's title, which is never empty.
    if (caption_.empty()) recode::EmptyNativeTitle(this);
    // Start-up reads the file after the window has appeared, from the event loop.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TfmRecode::FormShow, Qt::QueuedConnection);
}
