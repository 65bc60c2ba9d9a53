#include "fm_recode.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QEventLoop>
#include <QFrame>
#include <QInputDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <thread>

#include "access_keys.h"
#include "codes.h"
#include "line_codes.h"
#include "cp1251.h"
#include "detect_code.h"
#include "detect_command.h"
#include "repair.h"
#include "repair_command.h"
#include "dialog_port.h"
#include "dialogs/dialog_kit.h"
#include "find_bar.h"
#include "find_text.h"
#include "find_texts.h"
#include "gauge.h"
#include "help_text.h"
#include "help_view.h"
#include "hex_view_model.h"
#include "line_operations.h"
#include "mail_reader.h"
#include "message_bar.h"
#include "native_title.h"
#include "notices.h"
#include "program_icon.h"
#include "read_command.h"
#include "row_view.h"
#include "text_codec.h"
#include "text_view_model.h"
#include "whole_line_delegate.h"
#include "window_port.h"
#include "window_texts.h"
#include "write_command.h"

using engine::operator""_w;

namespace {

QFont FixedPitchFont() {
    // Must show Cyrillic; DejaVu Sans Mono does, and the system's fixed font is the fallback.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Mono")))
        font = QFont(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    return font;
}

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
    helpPort_ = std::make_unique<recode::HelpViewPort>(Memo1);
    setAcceptDrops(true);
    gauge_ = std::make_unique<recode::Gauge>(Gauge1);
    windowPort_ = std::make_unique<recode::WindowAdapter>(*this);
    if (!dialogs) {
        ownDialogs_ = std::make_unique<recode::DialogKitPort>(this);
        dialogs = ownDialogs_.get();
    }
    session_ = std::make_unique<engine::Session>(engine::Session{
        state_, *block_, *textModel_, *hexModel_, *helpPort_, *windowPort_, *dialogs});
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
    ListBox2->setFont(FixedPitchFont());
    ListBox2->setSelectionMode(QAbstractItemView::SingleSelection);

    ListBox1 = new recode::RowView(Panel1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetBaseColor(ListBox1, palette().color(QPalette::Button));

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(FixedPitchFont());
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
}

QAction* TfmRecode::addItem(QMenu* menu, const QString& caption, QActionGroup* group) {
    auto* item = new QAction(caption, this);
    if (group) {
        item->setCheckable(true);
        group->addAction(item);
    }
    menu->addAction(item);
    return item;
}

void TfmRecode::createActions() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setNativeMenuBar(false);

    auto exclusive = [this] {
        auto* group = new QActionGroup(this);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        return group;
    };

    mnuPreamb = MainMenu1->addMenu(QStringLiteral("Предварительно..."));
    mnuNewFile = addItem(mnuPreamb, QStringLiteral("Указать следующий файл..."));
    QActionGroup* unpacking = exclusive();
    mnuNoUnpack = addItem(mnuPreamb, QStringLiteral("Отключить распаковку"), unpacking);
    mnuBase64 = addItem(mnuPreamb, QStringLiteral("Включить BASE64-распаковку"), unpacking);
    mnuUUE = addItem(mnuPreamb, QStringLiteral("Включить UUDECODE"), unpacking);
    mnuMIMEQP = addItem(mnuPreamb, QStringLiteral("Включить MIMEQP-распаковку"), unpacking);
    mnuMail = addItem(mnuPreamb, QStringLiteral("Разобрать письмо (MIME)"), unpacking);
    // Off by default: a letter's part whose label the detector is sure is wrong is read in the
    // code it is in, and the message bar says so.
    mnuTrustCharset = addItem(mnuPreamb, QStringLiteral("Верить кодировке, указанной в письме"));
    mnuTrustCharset->setCheckable(true);
    mnuTrustCharset->setObjectName(QStringLiteral("mnuTrustCharset"));
    mnuRecent = mnuPreamb->addMenu(QStringLiteral("Недавние файлы"));
    mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    mnuRecent->menuAction()->setObjectName(QStringLiteral("mnuRecent"));

    mnuRead = MainMenu1->addMenu(QStringLiteral("Прочитать файл"));
    readItems_ =
        addCodeItems(mnuRead, false, exclusive(), {&mnuRW, &mnuRD, &mnuRK, &mnuRL, &mnuRISO});
    mnuAutoRead = addItem(mnuRead, QStringLiteral("определить код автоматически"));
    mnuLinesRead = addItem(mnuRead, recode::FromCp1251(engine::LineCodesItemCaption()));

    mnuOptions = MainMenu1->addMenu(QStringLiteral("Дополнительно..."));
    QActionGroup* lineEnds = exclusive();
    mnuDosLines = addItem(mnuOptions, QStringLiteral("Строки в стиле Dos/Windows"), lineEnds);
    mnuUnixLines = addItem(mnuOptions, QStringLiteral("Строки в стиле Unix"), lineEnds);
    // Rows of hyphens that are disabled items, not separators.
    N1 = addItem(mnuOptions, QString(29, QLatin1Char('-')));
    mnuCutSelected = addItem(mnuOptions, QStringLiteral("Вырезать выделенные строки"));
    mnuTabs = addItem(mnuOptions, QStringLiteral("Заменить \"Tab\" на пробелы"));
    mnuNumerate = addItem(mnuOptions, QStringLiteral("Нумеровать строки при чтении"));
    mnuClearCol = addItem(mnuOptions, QStringLiteral("Гасить 73-80 позиции строк"));
    mnuBackToLatin = addItem(mnuOptions, QStringLiteral("Вернуть латинские буквы"));
    N2 = addItem(mnuOptions, QString(27, QLatin1Char('-')));
    QActionGroup* viewModes = exclusive();
    mnuAsText = addItem(mnuOptions, QStringLiteral("выдать как текст  (F4)"), viewModes);
    mnuAsHex = addItem(mnuOptions, QStringLiteral("в шестнадцатиричном виде"), viewModes);
    mnuStatist = addItem(mnuOptions, QStringLiteral("Статистика по файлу"));
    mnuExact = addItem(mnuOptions, QStringLiteral("Все знаки без потерь и без старых ограничений"));
    mnuExact->setCheckable(true);
    mnuRepair = addItem(mnuOptions, QStringLiteral("Исправить текст, прочитанный не в том коде"));
    mnuNumerate->setCheckable(true);
    mnuClearCol->setCheckable(true);
    N1->setEnabled(false);
    N2->setEnabled(false);

    mnuWrite = MainMenu1->addMenu(QStringLiteral("Записать файл"));
    writeItems_ = addCodeItems(mnuWrite, true, exclusive(), {&mnuWW, &mnuWD, &mnuWK, &mnuWL});

    mnuFinish = MainMenu1->addAction(QStringLiteral("Конец"));

    const std::pair<QObject*, const char*> names[] = {{mnuPreamb, "mnuPreamb"},
                                                      {mnuNewFile, "mnuNewFile"},
                                                      {mnuNoUnpack, "mnuNoUnpack"},
                                                      {mnuBase64, "mnuBase64"},
                                                      {mnuUUE, "mnuUUE"},
                                                      {mnuMIMEQP, "mnuMIMEQP"},
                                                      {mnuMail, "mnuMail"},
                                                      {mnuRead, "mnuRead"},
                                                      {mnuRW, "mnuRW"},
                                                      {mnuRD, "mnuRD"},
                                                      {mnuRK, "mnuRK"},
                                                      {mnuRL, "mnuRL"},
                                                      {mnuRISO, "mnuRISO"},
                                                      {mnuOptions, "mnuOptions"},
                                                      {mnuDosLines, "mnuDosLines"},
                                                      {mnuUnixLines, "mnuUnixLines"},
                                                      {N1, "N1"},
                                                      {mnuCutSelected, "mnuCutSelected"},
                                                      {mnuTabs, "mnuTabs"},
                                                      {mnuNumerate, "mnuNumerate"},
                                                      {mnuClearCol, "mnuClearCol"},
                                                      {mnuBackToLatin, "mnuBackToLatin"},
                                                      {N2, "N2"},
                                                      {mnuAsText, "mnuAsText"},
                                                      {mnuAsHex, "mnuAsHex"},
                                                      {mnuStatist, "mnuStatist"},
                                                      {mnuAutoRead, "mnuAutoRead"},
                                                      {mnuLinesRead, "mnuLinesRead"},
                                                      {mnuExact, "mnuExact"},
                                                      {mnuRepair, "mnuRepair"},
                                                      {mnuWrite, "mnuWrite"},
                                                      {mnuWW, "mnuWW"},
                                                      {mnuWD, "mnuWD"},
                                                      {mnuWK, "mnuWK"},
                                                      {mnuWL, "mnuWL"},
                                                      {mnuFinish, "mnuFinish"}};
    for (auto [object, name] : names) object->setObjectName(QLatin1String(name));
    for (QMenu* menu : {mnuPreamb, mnuRead, mnuOptions, mnuWrite})
        menu->menuAction()->setObjectName(menu->objectName());

    giveAccessKeys();

    connect(mnuNewFile, &QAction::triggered, this, [this] { mnuNewFileClick(mnuNewFile); });
    connect(mnuTrustCharset, &QAction::triggered, this, [this] {
        state_.options.trustCharset = !state_.options.trustCharset;
        syncMenu();
        if (state_.FileLoaded && state_.options.unpacking == engine::Unpacking::Mail)
            mnuReadClick(nullptr);
    });
    for (QAction* item : {mnuNoUnpack, mnuBase64, mnuUUE, mnuMIMEQP, mnuMail})
        connect(item, &QAction::triggered, this, [this, item] { mnuPreambClick(item); });
    for (QAction* item : readItems_)
        connect(item, &QAction::triggered, this, [this, item] { mnuReadClick(item); });
    connect(mnuAutoRead, &QAction::triggered, this, &TfmRecode::mnuAutoReadClick);
    connect(mnuLinesRead, &QAction::triggered, this, &TfmRecode::mnuLinesReadClick);
    for (QAction* item : {mnuDosLines, mnuUnixLines})
        connect(item, &QAction::triggered, this, [this, item] { mnuLinesStyleClick(item); });
    connect(mnuCutSelected, &QAction::triggered, this, &TfmRecode::mnuCutSelectedClick);
    connect(mnuTabs, &QAction::triggered, this, &TfmRecode::mnuTabsClick);
    connect(mnuNumerate, &QAction::triggered, this, &TfmRecode::mnuNumerateClick);
    connect(mnuClearCol, &QAction::triggered, this, &TfmRecode::mnuClearColClick);
    connect(mnuBackToLatin, &QAction::triggered, this, &TfmRecode::mnuBackToLatinClick);
    connect(mnuAsText, &QAction::triggered, this, &TfmRecode::mnuAsTextClick);
    connect(mnuAsHex, &QAction::triggered, this, &TfmRecode::mnuAsHexClick);
    connect(mnuStatist, &QAction::triggered, this, &TfmRecode::mnuStatistClick);
    connect(mnuExact, &QAction::triggered, this, &TfmRecode::mnuExactClick);
    connect(mnuRepair, &QAction::triggered, this, &TfmRecode::mnuRepairClick);
    for (QAction* item : writeItems_)
        connect(item, &QAction::triggered, this, [this, item] { mnuWriteClick(item); });
    connect(mnuFinish, &QAction::triggered, this, [this] { mnuFinishClick(mnuFinish); });
}

// The code items all begin "в коде" or "в": their keys go on the code's own name (W for
// Windows, K for Koi-8, Л for латинице), which is what a user looks for.
void TfmRecode::giveAccessKeys() {
    QList<QAction*> bar = MainMenu1->actions();
    for (QList<QAction*> items : {bar, mnuPreamb->actions(), mnuRead->actions(),
                                  mnuOptions->actions(), mnuWrite->actions()}) {
        QStringList captions;
        QList<qsizetype> nameStarts;
        for (QAction* item : items) {
            const QString caption = item->text();
            captions.push_back(caption);
            qsizetype start = 0;
            if (readItems_.contains(item) || writeItems_.contains(item))
                for (const QString& lead : {QStringLiteral("в коде "), QStringLiteral("в ")})
                    if (caption.startsWith(lead)) {
                        start = lead.size();
                        break;
                    }
            nameStarts.push_back(start);
        }
        captions = recode::WithAccessKeys(captions, nameStarts);
        for (qsizetype i = 0; i < items.size(); ++i) items[i]->setText(captions[i]);
    }
}

// The state holds the options as typed values; the menu shows them.
void TfmRecode::syncMenu() {
    const engine::Options& o = state_.options;
    for (QAction* item : readItems_)
        if (readCodeOf(item) == o.readCode) item->setChecked(true);
    for (QAction* item : writeItems_)
        if (writeCodeOf(item) == o.writeCode) item->setChecked(true);
    for (QAction* item : {mnuNoUnpack, mnuBase64, mnuUUE, mnuMIMEQP, mnuMail})
        if (unpackingOf(item) == o.unpacking) item->setChecked(true);
    mnuNumerate->setChecked(o.numerate);
    mnuClearCol->setChecked(o.clearColumns);
    mnuExact->setChecked(o.rules == engine::Rules::True);
    mnuTrustCharset->setChecked(o.trustCharset);
    // Box drawing lines up only in a fixed-pitch font; the classic rules, which have none, keep
    // the text view's old look.
    const bool fixedPitch = o.rules == engine::Rules::True;
    if (fixedPitch != textFixedPitch_) {
        textFixedPitch_ = fixedPitch;
        ListBox1->setFont(fixedPitch ? FixedPitchFont() : QFont());
    }
    (o.viewMode == engine::ViewMode::Text ? mnuAsText : mnuAsHex)->setChecked(true);
    (o.lineEnds == engine::LineEnds::Dos ? mnuDosLines : mnuUnixLines)->setChecked(true);
    mnuOptions->menuAction()->setEnabled(state_.enabled.options);
    mnuWrite->menuAction()->setEnabled(state_.enabled.write);
    mnuBackToLatin->setEnabled(state_.enabled.backToLatin);
}

std::optional<engine::ReadCode> TfmRecode::readCodeOf(QAction* item) const {
    if (!readItems_.contains(item)) return std::nullopt;
    return static_cast<engine::Code>(item->data().toInt());
}

std::optional<engine::WriteCode> TfmRecode::writeCodeOf(QAction* item) const {
    if (!writeItems_.contains(item)) return std::nullopt;
    return static_cast<engine::Code>(item->data().toInt());
}

// One item per code of the table that can be read (or written), in its order; the codes that
// came later stand below a separator. The first items keep the names the window has always
// given them; the later ones are named after the code.
QList<QAction*> TfmRecode::addCodeItems(QMenu* menu, bool writing, QActionGroup* group,
                                        std::initializer_list<QAction**> firstItems) {
    QList<QAction*> items;
    auto named = firstItems.begin();
    bool separated = false;
    for (const engine::CodeInfo& code : engine::AllCodes()) {
        if (!(writing ? code.writable() : code.readable())) continue;
        if (code.afterSeparator && !separated) {
            menu->addSeparator();
            separated = true;
        }
        QAction* item = addItem(
            menu, recode::FromCp1251(writing ? code.writeCaption : code.readCaption), group);
        item->setData(static_cast<int>(code.id));
        // The suffix of the default output name, as a hint; the window shows no tooltips.
        item->setStatusTip(QString::fromLatin1(code.suffix));
        if (named != firstItems.end())
            **named++ = item;
        else
            item->setObjectName(QStringLiteral("%1_%2").arg(
                writing ? QStringLiteral("mnuWrite") : QStringLiteral("mnuRead"),
                QString::fromLatin1(code.name)));
        items.push_back(item);
    }
    return items;
}

engine::Unpacking TfmRecode::unpackingOf(QAction* item) const {
    if (item == mnuBase64) return engine::Unpacking::Base64;
    if (item == mnuUUE) return engine::Unpacking::Uu;
    if (item == mnuMIMEQP) return engine::Unpacking::QuotedPrintable;
    if (item == mnuMail) return engine::Unpacking::Mail;
    return engine::Unpacking::None;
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

template <class Work>
bool TfmRecode::guarded(Work&& work) {
    // Handlers call one another; only the outermost one stands at the window's edge.
    if (commandDepth_ > 0) {
        work();
        return false;
    }
    ++commandDepth_;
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

// A cancelled file prompt ends the read: this program's own choice, since asking again until a
// file is chosen would leave the user no way out.
void TfmRecode::mnuReadClick(QAction* sender) {
    engine::ReadCode code = readCodeOf(sender).value_or(state_.options.readCode);
    QAction* before = lastCommand_;
    for (QAction* item : readItems_)
        if (readCodeOf(item) == code) lastCommand_ = item;
    lastReadDone_ = false;
    found_ = {};
    // The look that follows the read needs only the file's head: a big file's is looked at on a
    // thread while the read goes through the rest.
    const std::string path = state_.InputFileName;
    std::future<std::optional<engine::HeadLook>> look =
        engine::LookAtFileHeadAside(*session_, path, state_.options.unpacking, code);
    bool notText = false;
    const bool stopped = guarded([&] {
        const engine::ReadOutcome outcome = engine::mnuReadClick(*session_, readCodeOf(sender));
        lastReadDone_ = outcome == engine::ReadOutcome::Completed ||
                        outcome == engine::ReadOutcome::NotText;
        notText = outcome == engine::ReadOutcome::NotText;
    });
    if (stopped) readStopped();
    // A read that failed leaves the text of the one before: the bar's button repeats that one.
    if (!lastReadDone_) lastCommand_ = before;
    if (lastReadDone_) rememberRead();
    // A look at another file than the one read (the read asked for one) is of no use.
    if (look.valid() && path != state_.InputFileName) look = {};
    pendingRepair_.reset();
    // By the true rules the hex view holds every byte of a file that is no text: the bar
    // offers it, and there is no code to suggest for its text.
    if (notText && state_.options.rules == engine::Rules::True) {
        namespace t = recode::window_texts;
        messageBar->showMessage(recode::FromCp1251(t::kNotText),
                                {{recode::FromCp1251(t::kShowHex), [this] { mnuAsHexClick(); }}});
        return;
    }
    if (!choosingCode_) {
        suggestOtherCode(std::move(look));
        return;
    }
    // A read in a code of the ranking is told by its chooser, which then offers the repair.
    if (const std::optional<engine::HeadLook> seen = lookAfterRead(std::move(look)))
        pendingRepair_ = seen->repairOffer;
}

// The look at the head of the file just read: the one made beside the read, or one made now.
std::optional<engine::HeadLook> TfmRecode::lookAfterRead(
    std::future<std::optional<engine::HeadLook>> aside) {
    if (!state_.FileLoaded || !lastReadDone_ || state_.InputFileName.empty()) return std::nullopt;
    return aside.valid() ? aside.get()
                         : engine::LookAtFileHead(*session_, state_.InputFileName,
                                                  state_.options.unpacking,
                                                  state_.options.readCode);
}

QAction* TfmRecode::readItemOf(engine::Code code) const {
    for (QAction* item : readItems_)
        if (readCodeOf(item) == code) return item;
    return nullptr;
}

// After a read in a code the user chose, the detector looks at the same file; when it is sure the
// file is in another code, the message bar says so, with a button (and F6) to read it in that one.
void TfmRecode::suggestOtherCode(std::future<std::optional<engine::HeadLook>> aside) {
    suggesting_ = false;
    state_.DetectedCodes.clear();
    // One look at the text the read showed serves the suggestion and the repair's offer.
    const std::optional<engine::HeadLook> look = lookAfterRead(std::move(aside));
    if (!look) return;
    // The read took place in the code the look was asked about.
    const std::optional<engine::Code> other = look->other;
    if (!other) {
        if (look->repairOffer) offerRepair(*look->repairOffer);
        return;
    }
    state_.DetectedCodes = engine::RankedCodes(look->found);
    state_.DetectedIndex = 0;
    suggesting_ = true;
    std::vector<recode::MessageAction> actions;
    actions.push_back(
        {recode::FromCp1251(engine::ReadInCodeCaption(*other)), [this] { readDetected(); }});
    messageBar->showMessage(recode::FromCp1251(engine::SuggestionMessage(*other)),
                            std::move(actions));
}

// After a read, when the text is clearly one read in a wrong code before, the message bar
// offers its repair with a button, after what the read itself had to say.
void TfmRecode::offerRepair(const std::string& offer) {
    recode::MessageAction repair{recode::FromCp1251(engine::RepairButtonCaption()),
                                 [this] { mnuRepairClick(); }};
    if (!messageBar->isHidden()) {
        messageBar->append(recode::FromCp1251(offer), std::move(repair));
        return;
    }
    messageBar->showMessage(recode::FromCp1251(offer), {std::move(repair)});
}

void TfmRecode::offerPendingRepair() {
    if (pendingRepair_) offerRepair(*pendingRepair_);
    pendingRepair_.reset();
}

void TfmRecode::mnuRepairClick() {
    engine::RepairCommandResult r;
    guarded([&] { r = engine::RepairCurrentFile(*session_); });
    if (!r.message.empty()) messageBar->showMessage(recode::FromCp1251(r.message));
}

// Reads the file in the code of the ranking that DetectedIndex points at and says which.
void TfmRecode::readDetected() {
    suggesting_ = false;
    if (state_.DetectedCodes.empty()) return;
    const std::vector<engine::Code> ranked = state_.DetectedCodes;
    const std::size_t index = state_.DetectedIndex;
    choosingCode_ = true;
    mnuReadClick(readItemOf(ranked[index]));
    choosingCode_ = false;
    state_.DetectedCodes = ranked;
    state_.DetectedIndex = index;
    // What the read itself could not carry over is told first; a read that failed has said why,
    // and the bar must not name a code the text is not in.
    if (lastReadDone_ && state_.FileLoaded && !messageBar->isVisible())
        messageBar->showMessage(recode::FromCp1251(engine::CodeChoiceMessage(ranked, index)));
    offerPendingRepair();
}

void TfmRecode::mnuAutoReadClick() {
    guarded([&] {
        if (state_.InputFileName.empty()) engine::mnuNewFileClick(*session_, false);
    });
    if (state_.InputFileName.empty()) return;
    std::optional<engine::Detection> found =
        engine::DetectFileCode(*session_, state_.InputFileName, state_.options.unpacking);
    state_.DetectedCodes = found ? engine::RankedCodes(*found) : std::vector<engine::Code>{};
    state_.DetectedIndex = 0;
    // Nothing to rank (a file that cannot be read, plain ASCII, not a text): the checked code.
    if (state_.DetectedCodes.empty()) {
        choosingCode_ = true;
        mnuReadClick(nullptr);
        choosingCode_ = false;
        offerPendingRepair();
        return;
    }
    readDetected();
}

// Each run of lines in its own code, the runs named in the message bar; a file in one code is
// read as the automatic item reads it.
void TfmRecode::mnuLinesReadClick() {
    guarded([&] {
        if (state_.InputFileName.empty()) engine::mnuNewFileClick(*session_, false);
    });
    if (state_.InputFileName.empty()) return;
    std::optional<engine::LineCodes> found;
    guarded([&] {
        found = engine::FileLineCodes(*session_, state_.InputFileName, state_.options.unpacking);
    });
    if (!found || !found->mixed()) {
        mnuAutoReadClick();
        return;
    }
    state_.DetectedCodes.clear();
    suggesting_ = false;
    QAction* before = lastCommand_;
    lastCommand_ = mnuLinesRead;
    lastReadDone_ = false;
    found_ = {};
    const bool stopped = guarded([&] {
        const engine::ReadOutcome outcome = engine::mnuReadByLinesClick(*session_, found->runs);
        lastReadDone_ = outcome == engine::ReadOutcome::Completed ||
                        outcome == engine::ReadOutcome::NotText;
    });
    if (stopped) readStopped();
    if (!lastReadDone_) {
        lastCommand_ = before;
        return;
    }
    rememberRead();
    // What the read could not carry over is told first.
    if (state_.FileLoaded && !messageBar->isVisible())
        messageBar->showMessage(recode::FromCp1251(engine::LineCodesMessage(*found)));
}

// A read stopped by Esc leaves the lines it had made on view, but they are only the file's
// start: nothing of them may be written as if they were the file.
void TfmRecode::readStopped() {
    state_.FileLoaded = false;
    state_.enabled.write = false;
    state_.enabled.backToLatin = false;
    syncMenu();
    messageBar->showMessage(recode::FromCp1251(recode::window_texts::kReadStopped));
}

// F6: the code the message bar suggests, or the next one of the ranking (wrapping).
void TfmRecode::readNextDetected() {
    if (!state_.FileLoaded || state_.InputFileName.empty()) return;
    if (suggesting_) {
        readDetected();
        return;
    }
    if (state_.DetectedCodes.empty()) {
        std::optional<engine::Detection> found =
            engine::DetectFileCode(*session_, state_.InputFileName, state_.options.unpacking);
        if (!found) return;
        state_.DetectedCodes = engine::RankedCodes(*found);
        if (state_.DetectedCodes.empty()) return;
        // The next one after the code the file was read in.
        auto at = std::find(state_.DetectedCodes.begin(), state_.DetectedCodes.end(),
                            state_.options.readCode);
        state_.DetectedIndex = at == state_.DetectedCodes.end()
                                   ? state_.DetectedCodes.size() - 1
                                   : static_cast<std::size_t>(at - state_.DetectedCodes.begin());
    }
    state_.DetectedIndex = (state_.DetectedIndex + 1) % state_.DetectedCodes.size();
    readDetected();
}

// A file chosen here is read as every other read is, by the window's own read handler, so that
// the detector's suggestion follows as at start-up and the ranking of the file before does not
// carry over to F6.
void TfmRecode::mnuNewFileClick(QAction* sender) {
    const std::string before = state_.InputFileName;
    guarded([&] { engine::mnuNewFileClick(*session_, false); });
    if (state_.InputFileName == before || state_.InputFileName.empty()) return;
    state_.DetectedCodes.clear();
    suggesting_ = false;
    if (sender == mnuNewFile) mnuReadClick(nullptr);
}

void TfmRecode::mnuWriteClick(QAction* sender) {
    engine::WriteCode code = writeCodeOf(sender).value_or(state_.options.writeCode);
    for (QAction* item : writeItems_)
        if (writeCodeOf(item) == code) lastCommand_ = item;
    // What the bar said of the last command does not hold for this write.
    messageBar->clear();
    engine::WriteResult written;
    engine::WriteOutcome outcome = engine::WriteOutcome::Cancelled;
    const bool stopped =
        guarded([&] { outcome = engine::mnuWriteClick(*session_, code, &written); });
    namespace t = recode::window_texts;
    // The notice is the classic one; the bar says why.
    if (outcome == engine::WriteOutcome::CannotOpen && !written.reason.empty())
        messageBar->showMessage(recode::FromCp1251(t::kCannotWrite) +
                                recode::FromMessage(state_.OutputFileName) + QStringLiteral(": ") +
                                QString::fromLocal8Bit(written.reason));
    if (!stopped) return;
    // A file or a new name is replaced only on the write's last step; a device or a pipe took
    // what came before the stop.
    const QFileInfo target(QFile::decodeName(QByteArray::fromStdString(state_.OutputFileName)));
    const std::string_view left = !target.exists() ? t::kWriteStoppedNone
                                  : target.isFile() ? t::kWriteStoppedKept
                                                    : t::kWriteStoppedPart;
    messageBar->showMessage(recode::FromCp1251(t::kWriteStopped) +
                            recode::FromMessage(state_.OutputFileName) +
                            recode::FromCp1251(left));
}

void TfmRecode::mnuCutSelectedClick() {
    guarded([&] { engine::mnuCutSelectedClick(*session_); });
}

void TfmRecode::mnuTabsClick() {
    guarded([&] { engine::mnuTabsClick(*session_); });
}

void TfmRecode::mnuBackToLatinClick() {
    guarded([&] { engine::mnuBackToLatinClick(*session_); });
}

void TfmRecode::mnuLinesStyleClick(QAction* sender) {
    state_.options.lineEnds =
        sender == mnuUnixLines ? engine::LineEnds::Unix : engine::LineEnds::Dos;
    keepSetting("write/unixLines", state_.options.lineEnds == engine::LineEnds::Unix);
    syncMenu();
}

void TfmRecode::mnuAsTextClick() {
    state_.options.viewMode = engine::ViewMode::Text;
    syncMenu();
    ShowView(engine::kTextView);
}

void TfmRecode::mnuAsHexClick() {
    const bool fromText = state_.CurrentView == engine::kTextView;
    state_.options.viewMode = engine::ViewMode::Hex;
    syncMenu();
    ShowView(engine::kHexView);
    if (fromText) hexAtCurrentLine();
}

// The hex view, brought forward from the text view, shows the bytes of its current line. The
// line ends among the bytes tell where it is; a classic read cuts long lines of a one-byte code
// (and a letter's lines, dumped in that code) after 251 bytes.
void TfmRecode::hexAtCurrentLine() {
    const std::int64_t line = ListBox1->currentRow();
    if (line < 0 || hexModel_->count() == 0) return;
    const engine::CodeInfo& code = engine::CodeOf(state_.options.readCode);
    const bool mail = state_.options.unpacking == engine::Unpacking::Mail;
    const bool utf16 = !mail && code.decoding == engine::Decoding::Utf16;
    const bool cut = state_.options.rules == engine::Rules::Classic &&
                     (mail || code.decoding == engine::Decoding::Bytes);
    const std::size_t at = hexModel_->lineStart(line, cut ? 251 : 0, utf16);
    showRow(engine::kHexView, static_cast<std::int64_t>(at / 16));
}

void TfmRecode::mnuStatistClick() {
    // The help view is brought forward first: a hidden text edit has no scroll range to set.
    ShowView(engine::kHelpView);
    helpPort_->scrollToLine(state_.StatisticsLine);
}

// The two switches take effect at once: the file is read again with the new setting.
void TfmRecode::mnuNumerateClick() {
    state_.options.numerate = !state_.options.numerate;
    syncMenu();
    mnuReadClick(nullptr);
}

void TfmRecode::mnuClearColClick() {
    state_.options.clearColumns = !state_.options.clearColumns;
    syncMenu();
    mnuReadClick(nullptr);
}

// The rules change what a read gives, so the file is read again, as for the switches above.
void TfmRecode::mnuExactClick() {
    setRules(state_.options.rules == engine::Rules::True ? engine::Rules::Classic
                                                          : engine::Rules::True);
    if (state_.FileLoaded) mnuReadClick(nullptr);
}

void TfmRecode::setRules(engine::Rules rules) {
    state_.options.rules = rules;
    keepSetting(kRulesKey, rules == engine::Rules::True);
    syncMenu();
}

void TfmRecode::keepSetting(const char* key, const QVariant& value) {
    if (settings_) settings_->setValue(QLatin1String(key), value);
}

namespace {

// The whole path of a file named relative to the current folder, with no "." in it and no
// doubled slash, so that a recent file reopens from any folder and is there once however it was
// named. ".." stays: it may follow a symbolic link to a folder.
std::string WholePath(const std::string& name) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(name, error);
    if (error) return name;
    std::filesystem::path out;
    for (const std::filesystem::path& part : whole)
        if (part != "." && !part.empty()) out /= part;
    return out.string();
}

// The recent files, newest first, with only the newest entry of a path.
QStringList OncePerPath(const QStringList& entries) {
    QStringList out, paths;
    for (const QString& entry : entries) {
        const QString path = entry.section(QLatin1Char('\t'), 2);
        if (paths.contains(path)) continue;
        paths.push_back(path);
        out.push_back(entry);
    }
    return out;
}

}  // namespace

void TfmRecode::keepSettingsIn(std::unique_ptr<QSettings> settings) {
    settings_ = std::move(settings);
    QSettings& kept = *settings_;
    // A first run has nothing stored and starts as the program always started: the classic
    // rules, Dos/Windows line ends, the first colours, the window's own place and size.
    state_.options.rules =
        kept.value(kRulesKey, false).toBool() ? engine::Rules::True : engine::Rules::Classic;
    if (kept.value(QStringLiteral("write/unixLines"), false).toBool())
        state_.options.lineEnds = engine::LineEnds::Unix;
    const std::pair<const char*, int> views[] = {{"colors/help", engine::kHelpView},
                                                 {"colors/text", engine::kTextView},
                                                 {"colors/hex", engine::kHexView}};
    for (auto [key, view] : views) {
        const int index = kept.value(QLatin1String(key), -1).toInt();
        if (index < 0 || index >= static_cast<int>(std::size(engine::ViewColors))) continue;
        const engine::Rgb color = engine::ViewColors[static_cast<std::size_t>(index)];
        if (view == engine::kHelpView) helpPort_->setColor(color);
        if (view == engine::kTextView) textModel_->setColor(color);
        if (view == engine::kHexView) hexModel_->setColor(color);
    }
    const QByteArray geometry = kept.value(QStringLiteral("window/geometry")).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    recent_ = OncePerPath(kept.value(QStringLiteral("recent/files")).toStringList())
                  .mid(0, kRecentFiles);
    fillRecentMenu();
    syncMenu();
}

// After each read that completed: the file goes to the top of the recent files.
void TfmRecode::rememberRead() {
    if (state_.InputFileName.empty()) return;
    const QString path =
        QFile::decodeName(QByteArray::fromStdString(WholePath(state_.InputFileName)));
    const QString entry = QStringLiteral("%1\t%2\t%3")
                              .arg(QLatin1String(engine::CodeOf(state_.options.readCode).name))
                              .arg(static_cast<int>(state_.options.unpacking))
                              .arg(path);
    recent_.prepend(entry);
    recent_ = OncePerPath(recent_);
    while (recent_.size() > kRecentFiles) recent_.removeLast();
    keepSetting("recent/files", recent_);
    fillRecentMenu();
}

void TfmRecode::fillRecentMenu() {
    mnuRecent->clear();
    int number = 0;
    for (const QString& entry : recent_) {
        const QStringList parts = entry.split(QLatin1Char('\t'));
        if (parts.size() != 3) continue;
        const std::optional<engine::Code> code = engine::FindCode(parts[0].toStdString());
        const int unpackingIndex = parts[1].toInt();
        if (!code || !engine::CodeOf(*code).readable() || unpackingIndex < 0 ||
            unpackingIndex > static_cast<int>(engine::Unpacking::Mail))
            continue;
        const auto unpacking = static_cast<engine::Unpacking>(unpackingIndex);
        QString caption = QStringLiteral("&%1 %2 \u2014 %3")
                              .arg(++number % 10)
                              .arg(QString(parts[2]).replace(QLatin1Char('&'), QLatin1String("&&")))
                              .arg(recode::FromCp1251(engine::CodeOf(*code).readCaption));
        if (unpacking != engine::Unpacking::None) {
            const QAction* item = unpacking == engine::Unpacking::Base64 ? mnuBase64
                                  : unpacking == engine::Unpacking::Uu   ? mnuUUE
                                  : unpacking == engine::Unpacking::Mail ? mnuMail
                                                                         : mnuMIMEQP;
            QString how = item->text();
            how.remove(how.indexOf(QLatin1Char('&')), how.contains(QLatin1Char('&')) ? 1 : 0);
            caption += QStringLiteral(", ") + how;
        }
        const QString path = parts[2];
        QAction* item = mnuRecent->addAction(caption);
        connect(item, &QAction::triggered, this,
                [this, path, code, unpacking] { readFile(path, *code, unpacking); });
    }
    mnuRecent->menuAction()->setEnabled(!mnuRecent->isEmpty());
}

void TfmRecode::readFile(const QString& path, std::optional<engine::ReadCode> code,
                         std::optional<engine::Unpacking> unpacking) {
    if (busyCursor_ || offThread_ || commandDepth_ > 0) return;
    const std::string name = QFile::encodeName(path).toStdString();
    if (name.empty()) return;
    if (name != state_.InputFileName) guarded([&] { engine::ChooseInputFile(*session_, name); });
    if (unpacking) state_.options.unpacking = *unpacking;
    state_.DetectedCodes.clear();
    suggesting_ = false;
    syncMenu();
    mnuReadClick(code ? readItemOf(*code) : nullptr);
}

void TfmRecode::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.front().isLocalFile() && !busyCursor_ && !offThread_)
        event->acceptProposedAction();
}

// A file dropped on the window is read with the current settings, as a file chosen in the
// dialog is. Of several, the first.
void TfmRecode::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    const QString path = urls.front().toLocalFile();
    // Read once the drop is over, so that the source of the drag is not kept waiting.
    QTimer::singleShot(0, this, [this, path] { readFile(path); });
}

void TfmRecode::mnuPreambClick(QAction* sender) {
    state_.options.unpacking = unpackingOf(sender);
    syncMenu();
    mnuReadClick(nullptr);
}

void TfmRecode::FormShow() {
    dialogs::DialogLanguage = 0;
    if (state_.StartArgument != "?") return;
    helpPort_->setHint(caption_);
    QStringList args = arguments_.value_or(QCoreApplication::arguments());
    state_.StartArgument =
        args.size() > 1 ? QFile::encodeName(args[1]).toStdString() : std::string();
    if (state_.StartArgument.empty()) return;
    state_.InputFileName = state_.StartArgument;
    mnuReadClick(mnuRW);
}

void TfmRecode::mnuFinishClick(QObject* /*sender*/) {
    if (!state_.TextChanged) {
        close();
        return;
    }
    session_->dialogs.ShowNotice(std::string("А Вы не забыли записать файл ?"_w) + "\r" +
                                     std::string("(больше напоминать не буду!!!)"_w),
                                 engine::NoticeKind::Warning);
    state_.TextChanged = false;
}

void TfmRecode::KeyDown(QObject* sender, int key) {
    state_.enabled.options = state_.FileLoaded;
    syncMenu();
    switch (key) {
        case Qt::Key_Escape:
            if (state_.CurrentView == engine::kHelpView) {
                ShowView(engine::kTextView);
                // The view menu's check and F4 go on from the view now in front.
                state_.options.viewMode = engine::ViewMode::Text;
                syncMenu();
            } else
                mnuFinishClick(sender);
            break;
        case Qt::Key_F1:
            state_.enabled.options = false;
            syncMenu();
            ShowView(engine::kHelpView);
            helpPort_->scrollToLine(0);
            break;
        case Qt::Key_F4: {
            bool text = state_.options.viewMode != engine::ViewMode::Text;
            state_.options.viewMode = text ? engine::ViewMode::Text : engine::ViewMode::Hex;
            syncMenu();
            if (hexModel_->count() > 0) {
                ShowView(text ? engine::kTextView : engine::kHexView);
                if (!text) hexAtCurrentLine();
                clearGoToComplaint();
            }
            break;
        }
        case Qt::Key_F6:
            readNextDetected();
            break;
        case Qt::Key_F5: {
            state_.ColorIndex = state_.ColorIndex >= 8 ? 0 : state_.ColorIndex + 1;
            engine::Rgb color = engine::ViewColors[static_cast<std::size_t>(state_.ColorIndex)];
            switch (state_.CurrentView) {
                case engine::kHelpView:
                    helpPort_->setColor(color);
                    keepSetting("colors/help", state_.ColorIndex);
                    break;
                case engine::kTextView:
                    textModel_->setColor(color);
                    keepSetting("colors/text", state_.ColorIndex);
                    break;
                case engine::kHexView:
                    hexModel_->setColor(color);
                    keepSetting("colors/hex", state_.ColorIndex);
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

bool TfmRecode::eventFilter(QObject* watched, QEvent* event) {
    if (working_) return heldBack(watched, event);
    if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    // The views share the window's key handler; the key then goes on to the view as usual.
    if (watched == ListBox1 || watched == ListBox2 || watched == Memo1) {
        if (newKey(static_cast<QKeyEvent*>(event))) return true;
        KeyDown(watched, static_cast<QKeyEvent*>(event)->key());
        return false;
    }
    // A key the view left unused climbs to its parents. It has had its KeyDown: it ends here, or
    // the window's own handler would run it a second time, after that first run may have moved
    // the focus (a modal notice) and changed the state (the reminder clears TextChanged).
    if (watched == viewArea_) {
        event->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Only keys sent to the window itself arrive here: those of the views end at their parent.
void TfmRecode::keyPressEvent(QKeyEvent* event) {
    if (newKey(event)) return;
    KeyDown(this, event->key());
    QMainWindow::keyPressEvent(event);
}

void TfmRecode::closeEvent(QCloseEvent* event) {
    // A command is running (its progress lets window-system events through): it finishes first.
    if (busyCursor_ || working_) {
        event->ignore();
        return;
    }
    // This program's own choice: the close box is the exit command, so unwritten changes get the
    // same one reminder as "Конец" and Esc.
    if (state_.TextChanged) {
        mnuFinishClick(this);
        event->ignore();
        return;
    }
    keepSetting("window/geometry", saveGeometry());
    event->accept();
}

void TfmRecode::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Creating the window gave it Qt's title, which is never empty.
    if (caption_.empty()) recode::EmptyNativeTitle(this);
    // Start-up reads the file after the window has appeared, from the event loop.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TfmRecode::FormShow, Qt::QueuedConnection);
}

// The keys the window has beyond its classic ones. Esc closes the find bar while it is open;
// with the bar closed it keeps its old meaning.
bool TfmRecode::newKey(QKeyEvent* key) {
    const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
    switch (key->key()) {
        case Qt::Key_F:
            if (!ctrl) return false;
            openFind();
            return true;
        case Qt::Key_G:
            if (!ctrl) return false;
            goTo();
            return true;
        case Qt::Key_F3:
            findNext((key->modifiers() & Qt::ShiftModifier) != 0);
            return true;
        case Qt::Key_Escape:
            if (!findBar->isVisible()) return false;
            closeFind();
            return true;
        default:
            return false;
    }
}

void TfmRecode::openFind() {
    const int view = state_.CurrentView;
    if (view != engine::kTextView && view != engine::kHexView) return;
    findBar->open(view == engine::kHexView);
}

void TfmRecode::closeFind() {
    findBar->setVisible(false);
    ListBox1->clearMatch();
    ListBox2->clearMatch();
    if (QWidget* view = viewWidget(state_.CurrentView)) view->setFocus();
}

template <class Result, class Work>
Result TfmRecode::runOffThread(Work&& work) {
    std::atomic<std::int64_t> done{0}, total{0};
    Result result{};
    QEventLoop loop;
    std::thread worker([&] {
        try {
            result = work(&stopWork_, [&](std::int64_t d, std::int64_t t) {
                done = d;
                total = t;
            });
        } catch (const std::exception&) {
            result = Result{};  // nothing found is all a failed search can say
        }
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    offThread_ = true;
    const bool outermost = !working_;
    beginWork();
    findBar->setBusy(true);
    setBusyCursor(true);
    // The gauge only for a search that is felt: most end before it would show.
    QTimer gauge;
    gauge.setInterval(150);
    connect(&gauge, &QTimer::timeout, this, [&] {
        if (total.load() <= 0) return;
        Gauge1->setRange(0, 1000);
        Gauge1->setValue(static_cast<int>(done.load() * 1000 / total.load()));
        Gauge1->setVisible(true);
    });
    gauge.start();
    loop.exec();
    worker.join();
    gauge.stop();
    Gauge1->setVisible(false);
    if (outermost) endWork();
    offThread_ = false;
    setBusyCursor(false);
    findBar->setBusy(false);
    return result;
}

void TfmRecode::findNext(bool backward) {
    namespace t = engine::find_texts;
    if (offThread_) return;
    const int view = state_.CurrentView;
    if (view != engine::kTextView && view != engine::kHexView) return;
    const QString typed = findBar->pattern();
    if (typed.isEmpty()) {
        openFind();
        return;
    }
    QString status;
    if (view == engine::kTextView) {
        engine::FindSettings fs;
        fs.pattern = typed.toStdString();
        fs.yoIsYe = findBar->yoIsYe();
        fs.wholeWords = findBar->wholeWords();
        fs.backward = backward;
        // The classic rules cut a long line into pieces; a phrase may run across the cut.
        fs.pieceBytes = state_.options.rules == engine::Rules::Classic ? 251 : 0;
        const std::int64_t current = ListBox1->currentRow();
        if (found_.view == view && found_.line == current) {
            fs.line = current;
            fs.byte = backward ? found_.byte : found_.byte + 1;
        } else if (current >= 0) {
            fs.line = current;
        }
        const engine::FindResult r = runOffThread<engine::FindResult>(
            [&](const std::atomic<bool>* stop, const engine::FindProgress& progress) {
                return engine::FindText(*textModel_, fs, stop, progress);
            });
        if (r.status == engine::FindStatus::Found) {
            found_ = {view, r.match.line, r.match.byte};
            const int start = textModel_->displayPosition(r.match.line, r.match.byte);
            ListBox1->showMatch(
                r.match.line, start,
                textModel_->displayPosition(r.match.line, r.match.byte + r.match.bytes) - start);
            if (r.wrapped) status = recode::FromCp1251(backward ? t::kWrappedToEnd : t::kWrappedToStart);
        } else {
            status = recode::FromCp1251(r.status == engine::FindStatus::Cancelled ? t::kCancelled
                                                                                   : t::kNotFound);
        }
    } else {
        const engine::HexRows& rows = hexModel_->rows();
        engine::ByteFindSettings fs;
        // Hex bytes as they are; a text as the text view's search takes it, letters in either
        // case.
        if (std::optional<std::string> bytes = engine::ParseHexBytes(typed.toStdString())) {
            fs.bytes = std::move(*bytes);
        } else {
            const engine::Code code =
                rows.rowsAreUtf8() && state_.options.unpacking == engine::Unpacking::Mail
                    ? engine::Code::Utf8
                    : state_.options.readCode;
            auto forms = engine::TextFormsInCode(typed.toStdString(), code, findBar->yoIsYe());
            if (!forms) {
                findBar->setStatus(recode::FromCp1251(t::kNotInCode));
                return;
            }
            fs.forms = std::move(*forms);
        }
        fs.backward = backward;
        const std::int64_t current = std::max<std::int64_t>(0, ListBox2->currentRow());
        const std::int64_t rowStart = rows.firstPosition() + std::int64_t{16} * current;
        if (found_.view == view && found_.line >= rowStart && found_.line < rowStart + 16)
            fs.position = backward ? found_.line : found_.line + 1;
        else
            fs.position = rowStart;
        const engine::ByteFindResult r = runOffThread<engine::ByteFindResult>(
            [&](const std::atomic<bool>* stop, const engine::FindProgress& progress) {
                return engine::FindBytes(rows, fs, stop, progress);
            });
        if (r.status == engine::FindStatus::Found) {
            found_ = {view, r.position, 0};
            showBytes(r.position, static_cast<std::int64_t>(r.length));
            if (r.wrapped) status = recode::FromCp1251(backward ? t::kWrappedToEnd : t::kWrappedToStart);
        } else {
            status = recode::FromCp1251(r.status == engine::FindStatus::Cancelled ? t::kCancelled
                                                                                   : t::kNotFound);
        }
    }
    findBar->setStatus(status);
}

void TfmRecode::showRow(int view, std::int64_t row) {
    recode::RowView* list = view == engine::kHexView ? ListBox2 : ListBox1;
    if (row < 0 || row >= list->rowCount()) return;
    list->setCurrentRow(row);
}

// The hex view marks a match's bytes in its row, as far as the row holds them: the hex pairs,
// which stand after the offset and " :  ", three columns each and a blank after every fourth.
void TfmRecode::showBytes(std::int64_t position, std::int64_t count) {
    const engine::HexRows& rows = hexModel_->rows();
    const std::int64_t row = (position - rows.firstPosition()) / 16;
    if (row < 0 || row >= ListBox2->rowCount()) return;
    const std::string text = rows.row(row);
    const std::size_t hexStart = text.find(" :  ");
    if (hexStart == std::string::npos) {
        ListBox2->setCurrentRow(row);
        return;
    }
    const auto first = static_cast<int>((position - rows.firstPosition()) % 16);
    const int last = static_cast<int>(std::min<std::int64_t>(15, first + count - 1));
    auto column = [&](int k) { return static_cast<int>(hexStart) + 4 + 3 * k + k / 4; };
    ListBox2->showMatch(row, column(first), column(last) + 2 - column(first));
}

namespace {

// "1A2B00", "0x1A2B00" and "1a2b00h" are hex, as the hex view's offsets are; "1000." decimal.
std::optional<std::int64_t> ParseOffset(QString text) {
    text = text.trimmed();
    bool ok = false;
    qlonglong value = 0;
    if (text.endsWith(QLatin1Char('.'))) {
        value = text.chopped(1).toLongLong(&ok, 10);
    } else {
        if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) text = text.mid(2);
        if (text.endsWith(QLatin1Char('h'), Qt::CaseInsensitive)) text.chop(1);
        value = text.toLongLong(&ok, 16);
    }
    if (!ok || value < 0) return std::nullopt;
    return value;
}

}  // namespace

// A one-line prompt whose buttons speak as the program's own dialogs do.
QString TfmRecode::askText(const QString& caption, const QString& label, bool* ok) {
    QInputDialog dialog(this);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(recode::FromCp1251(engine::find_texts::kCancel));
    *ok = dialog.exec() == QDialog::Accepted;
    return dialog.textValue();
}

// A go-to that found no such line or offset said so in the bar; once the view shows another
// place, the complaint is old.
void TfmRecode::clearGoToComplaint() {
    namespace t = engine::find_texts;
    const QString said = messageBar->text();
    if (said == recode::FromCp1251(t::kBadLine) || said == recode::FromCp1251(t::kBadOffset))
        messageBar->clear();
}

void TfmRecode::goTo() {
    namespace t = engine::find_texts;
    if (offThread_) return;
    const int view = state_.CurrentView;
    const QString caption = recode::FromCp1251(t::kGoToCaption);
    bool ok = false;
    if (view == engine::kTextView) {
        const std::int64_t count = textModel_->count();
        if (count == 0) return;
        const QString typed =
            askText(caption, recode::FromCp1251(t::kGoToLine).arg(count), &ok);
        if (!ok) return;
        const qlonglong n = typed.trimmed().toLongLong(&ok);
        if (!ok || n < 1 || n > count) {
            messageBar->showMessage(recode::FromCp1251(t::kBadLine));
            return;
        }
        showRow(view, n - 1);
        clearGoToComplaint();
    } else if (view == engine::kHexView) {
        const engine::HexRows& rows = hexModel_->rows();
        if (rows.byteCount() == 0) return;
        const QString typed = askText(caption, recode::FromCp1251(t::kGoToOffset), &ok);
        if (!ok) return;
        const std::optional<std::int64_t> offset = ParseOffset(typed);
        const std::int64_t first = rows.firstPosition();
        if (!offset || *offset < first ||
            *offset >= first + static_cast<std::int64_t>(rows.byteCount())) {
            messageBar->showMessage(recode::FromCp1251(t::kBadOffset));
            return;
        }
        showRow(view, (*offset - first) / 16);
        clearGoToComplaint();
    }
    if (QWidget* w = viewWidget(view)) w->setFocus();
}
