// The real main window, driven through its actions and keys on the offscreen platform, with the
// dialogs answered from memory.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMimeData>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#ifdef RECODE_TEST_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

#include "codes.h"
#include "cp1251.h"
#include "dialogs/dialog_kit.h"
#include "find_bar.h"
#include "help_text.h"
#include "fm_recode.h"
#include "gauge.h"
#include "hex_view_model.h"
#include "memory_files.h"
#include "memory_ports.h"
#include "message_bar.h"
#include "row_view.h"
#include "text_codec.h"
#include "text_view_model.h"

using engine::operator""_w;

namespace {

const QString kData = QStringLiteral(WINDOW_TEST_DATA);
// The help text's lines, the last of them the marker of the statistics report.
const int kHelpLines = static_cast<int>(engine::HelpText().size());
QString DataFile(const char* name) {
    return kData + QLatin1Char('/') + QLatin1String(name);
}
QString MailFile(const char* name) {
    return kData + QStringLiteral("/../mail/") + QLatin1String(name);
}
std::string Name(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QByteArray Encode(const QString& text, const char* codec) {
    auto encoder = QStringEncoder(codec);
    return encoder.encode(text);
}

// Work that lasts, in any build, long enough for the gauge and for Esc: a file of 16 MiB of
// Windows-1251 lines read a block at a time with a pause between, and a real output written so.
constexpr auto kSlowStep = std::chrono::milliseconds(2);
class SlowInput : public engine::InputFile {
  public:
    SlowInput() {
        for (int i = 0; block_.size() < kBlock; ++i)
            block_ += "line " + std::to_string(i) + " of a long file\r\n";
        block_.resize(kBlock - 2);
        block_ += "\r\n";
    }
    std::size_t readBlock(std::uint8_t* into, std::size_t max) override {
        std::this_thread::sleep_for(kSlowStep);
        const std::size_t n = std::min<std::size_t>(
            max, static_cast<std::size_t>(size() - position_));
        for (std::size_t k = 0; k < n; ++k)
            into[k] = static_cast<std::uint8_t>(block_[static_cast<std::size_t>(position_++) % kBlock]);
        return n;
    }
    std::int64_t size() override { return std::int64_t{256} * kBlock; }

  private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::string block_;
    std::int64_t position_ = 0;
};
class SlowOutput : public engine::OutputFile {
  public:
    explicit SlowOutput(std::unique_ptr<engine::OutputFile> file) : file_(std::move(file)) {}
    void writeBlock(const std::uint8_t* from, std::size_t n) override {
        std::this_thread::sleep_for(kSlowStep);
        file_->writeBlock(from, n);
    }
    std::int64_t size() override { return file_->size(); }
    void commit() override { file_->commit(); }
    bool keepsTargetUntilCommit() const override { return file_->keepsTargetUntilCommit(); }

  private:
    std::unique_ptr<engine::OutputFile> file_;
};

// Real files, but for names ending in ".fail", which come from memory: /tmp/broken.fail is
// there, and its first read breaks off with an I/O error after the file was opened. Names
// ending in ".slow" are read and written slowly.
class FailingFiles : public engine::MemoryFileSystem {
  public:
    FailingFiles() {
        add("/tmp/broken.fail", std::string(1000, 'x'));
        failingRead = 0;
    }
    std::unique_ptr<engine::InputFile> openForReading(const std::string& name) override {
        if (name.ends_with(".fail")) return MemoryFileSystem::openForReading(name);
        if (name.ends_with(".slow")) return std::make_unique<SlowInput>();
        return engine::RealFileSystem().openForReading(name);
    }
    std::unique_ptr<engine::OutputFile> createForWriting(const std::string& name) override {
        auto file = engine::RealFileSystem().createForWriting(name);
        if (file && name.ends_with(".slow")) return std::make_unique<SlowOutput>(std::move(file));
        return file;
    }
};

// The dialogs answered from memory; with realNotices set, a notice is also shown as the user
// meets it: a real modal notice box, which takes the focus away from the window, closed by Enter
// pressed in it.
class TestDialogs : public engine::MemoryDialogs {
  public:
    void ShowNotice(std::string_view text, engine::NoticeKind kind) override {
        MemoryDialogs::ShowNotice(text, kind);
        if (!realNotices) return;
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
        });
        dialogs::ShowNotice(recode::FromMessage(text), static_cast<int>(kind), owner);
    }
    bool realNotices = false;
    QWidget* owner = nullptr;
};

// Closes the next modal message box once it is up, keeping its text.
class MessageBoxCloser : public QObject {
  public:
    MessageBoxCloser() {
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                icon = box->icon();
                box->done(QMessageBox::Ok);
                poll_.stop();
            }
        });
        poll_.start(10);
    }
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

  private:
    QTimer poll_;
};

struct Harness {
    TestDialogs dialogs;
    FailingFiles files;
    std::unique_ptr<TfmRecode> w;
    // When set, the window keeps its rules in this file, as the program does in the user's
    // settings; else it keeps nothing.
    QString settingsFile;

    // Creates and shows the window with this command line; start-up has run on return.
    bool start(const QStringList& args = {QStringLiteral("recode")}) {
        w = std::make_unique<TfmRecode>(&dialogs, &files);
        if (!settingsFile.isEmpty())
            w->keepSettingsIn(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));
        dialogs.owner = w.get();
        w->setArguments(args);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get())) return false;
        QCoreApplication::processEvents();
        return true;
    }
    engine::ViewerState& st() { return w->state(); }

    // The view whose surface is on top in the shared rectangle.
    QWidget* front() {
        QWidget* hit = w->Panel1->childAt(w->Memo1->geometry().center());
        while (hit && hit != w->ListBox1 && hit != w->ListBox2 && hit != w->Memo1)
            hit = hit->parentWidget();
        return hit;
    }
    // A key pressed in the view that has the focus, as the user would.
    void key(int k) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY2(target, "no widget has the focus");
        QTest::keyClick(target, static_cast<Qt::Key>(k));
    }
    // A key pressed where the focus is, or sent to the window when nothing in it has the focus.
    void keyWherever(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : w.get(), static_cast<Qt::Key>(k), modifiers);
    }
    void read(QAction* item, const QString& path) {
        dialogs.inputAnswers.push_back(Name(path));
        item->trigger();
    }
    QString caption() { return w->windowTitle(); }
    int helpTopLine() { return w->Memo1->cursorForPosition(QPoint(0, 0)).blockNumber(); }
    QColor base(QWidget* view) { return view->palette().color(QPalette::Base); }
};

#ifdef RECODE_TEST_XCB
// The value of one property of the window as the X server holds it.
QByteArray XProperty(QWidget* window, const char* name) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!atom) return {};
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()),
                                                atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                               nullptr);
    std::free(atom);
    if (!reply) return {};
    const int bytes = xcb_get_property_value_length(reply);
    QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), bytes);
    std::free(reply);
    return value;
}
#endif

// Answers the next input dialog with `text` once it is up.
void AnswerInputDialog(const QString& text) {
    QTimer::singleShot(0, [text] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setTextValue(text);
            dialog->accept();
        }
    });
}

// A Windows-1251 file of `lines` lines "строка N", with "Искомое слово" on the lines given.
QString LinesFile(const QTemporaryDir& dir, int lines, std::initializer_list<int> found) {
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return {};
    for (int i = 1; i <= lines; ++i) {
        const bool here = std::find(found.begin(), found.end(), i) != found.end();
        out.write(Encode(QStringLiteral("строка %1%2\r\n")
                             .arg(i)
                             .arg(here ? QStringLiteral(": Искомое слово") : QString()),
                         "windows-1251"));
    }
    return path;
}

QString StripAmpersand(QString s) {
    s.remove(s.indexOf(QLatin1Char('&')), s.contains(QLatin1Char('&')) ? 1 : 0);
    return s;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        // Whatever a test does, the user's own settings are neither read nor written.
        QStandardPaths::setTestModeEnabled(true);
    }

    void startsWithoutArgument();
    void windowHasTheProgramsIcon();
    void windowSystemGetsTheCaptionEvenEmptyAndTheIcon();
    void startsWithArgument_data();
    void startsWithArgument();
    void menuItems_data();
    void menuItems();
    void accessKeysAreDistinctPerMenu();
    void escTwiceAtStartShowsTextThenCloses();
    void f4BeforeReadOnlySwapsChecks();
    void f1DisablesOptionsUntilTheNextKey();
    void f5CyclesColours_data();
    void f5CyclesColours();
    void koi8ReadWrittenAsDos();
    void exitAfterChangeRemindsOnce_data();
    void exitAfterChangeRemindsOnce();
    void statisticsScrollsHelpToItsMarker();
    void modelsStayConsistent();
    void cutRemovesTheLinesSelectedInTheList();
    void linesShowWholeWithScrollRangeOfTheLongest_data();
    void linesShowWholeWithScrollRangeOfTheLongest();
    void ioErrorLeavesWindowUsable();
    void laterCodesReadAndWriteWithTheMessageBar();
    void trueRulesShowEditAndWriteEveryCharacter();
    void rulesChosenAreKeptForTheNextRun();
    void detectionSuggestsAndF6GoesThroughTheRanking();
    void linesItemReadsEachRunInItsCode();
    void rankingHoldsOnlyCodesThatReadTheFile();
    void findBarAndGoTo();
    void droppedAndRecentFilesAreRead();
    void choicesAreKeptForTheNextRun();
    void suggestionFollowsEveryReadAsItsTextIs();
    void repairOfferedAfterAReadOfDamagedText();
    void mailItemRereadsAsLetter();
    void gaugeShowsOnlyForWorkThatIsFelt();
    void aNewReadStartsAtTheTop();
    void escStopsWorkAndNeverClosesTheWindow();
    void recentFilesAreAbsoluteOnceEachWithTheirUnpacking();
    void repairOfferedAfterEveryReadOfDamage();
    void noStaleStateAfterGoToFindViewsAndWrites();
    void hexViewFollowsTheTextAndItsSearch();
};

void WindowTest::startsWithoutArgument() {
    Harness h;
    QVERIFY(h.start());
    QCOMPARE(h.caption(), QStringLiteral("Просмотр и перекодировка текстовых файлов "));
    QCOMPARE(h.front(), h.w->Memo1);
    QCOMPARE(h.st().CurrentView, engine::kHelpView);
    QCOMPARE(h.st().StartArgument, std::string());
    QCOMPARE(h.w->helpPort().hint(), std::string("Просмотр и перекодировка текстовых файлов "_w));
    QCOMPARE(h.w->Memo1->document()->blockCount(), kHelpLines);
    QVERIFY(!h.w->Gauge1->isVisible());
    QVERIFY(h.dialogs.notices.empty());
    // The three views start in their own colours.
    QCOMPARE(h.base(h.w->Memo1), QColor(Qt::white));
    QCOMPARE(h.base(h.w->ListBox1), h.w->palette().color(QPalette::Button));
}

void WindowTest::windowHasTheProgramsIcon() {
    Harness h;
    QVERIFY(h.start());
    const QIcon icon = h.w->windowIcon();
    QVERIFY2(!icon.isNull(), "no icon: was the window built without Qt Svg (qt6-svg-dev)?");
    // Drawn, not blank, at the small size a title bar uses.
    const QImage small = icon.pixmap(16).toImage();
    QCOMPARE(small.size(), QSize(16, 16));
    int opaque = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x) opaque += qAlpha(small.pixel(x, y)) == 255;
    QVERIFY2(opaque > 16 * 16 / 4, qPrintable(QString::number(opaque)));
}

// What a window manager shows: Qt itself would put the application's name in an empty title.
void WindowTest::windowSystemGetsTheCaptionEvenEmptyAndTheIcon() {
#ifdef RECODE_TEST_XCB
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Not on X11; the window_test_x11 run (under Xvfb) checks this");
    Harness h;
    QVERIFY(h.start());
    QVERIFY(XProperty(h.w.get(), "_NET_WM_ICON").size() > 16 * 16 * 4);
    const QByteArray initial =
        QStringLiteral("Просмотр и перекодировка текстовых файлов ").toUtf8();
    QCOMPARE(XProperty(h.w.get(), "_NET_WM_NAME"), initial);
    // Esc brings the text view forward, whose hint is still empty.
    h.key(Qt::Key_Escape);
    QCOMPARE(h.caption(), QString());
    QCOMPARE(XProperty(h.w.get(), "_NET_WM_NAME"), QByteArray());
    QCOMPARE(XProperty(h.w.get(), "WM_NAME"), QByteArray());
    h.key(Qt::Key_F1);
    QCOMPARE(XProperty(h.w.get(), "_NET_WM_NAME"), initial);
#else
    QSKIP("Built without libxcb: no X11 check");
#endif
}

void WindowTest::startsWithArgument_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("readable");
    QTest::newRow("readable file") << DataFile("windows.txt") << true;
    QTest::newRow("missing file") << DataFile("no-such-file.txt") << false;
    // "?" is an ordinary name here; the failed read leaves the start-up marker as it was.
    QTest::newRow("question mark") << QStringLiteral("?") << false;
}

void WindowTest::startsWithArgument() {
    QFETCH(QString, argument);
    QFETCH(bool, readable);
    Harness h;
    QVERIFY(h.start({QStringLiteral("recode"), argument}));
    QCOMPARE(h.st().StartArgument, Name(argument));
    QVERIFY(h.w->mnuRW->isChecked());
    if (!readable) {
        QCOMPARE(h.dialogs.notices.size(), 1u);
        QCOMPARE(h.dialogs.notices[0].kind, engine::NoticeKind::Error);
        QCOMPARE(h.dialogs.notices[0].text,
                 std::string("Увы, не могу открыть файл "_w) + Name(argument));
        QCOMPARE(h.st().InputFileName, std::string());
        QCOMPARE(h.front(), h.w->Memo1);
        QVERIFY(!h.w->mnuOptions->menuAction()->isEnabled());
        return;
    }
    QVERIFY(h.dialogs.notices.empty());
    // The caption takes the item's caption without the access key the menu gave it.
    QCOMPARE(h.caption(),
             QStringLiteral("Файл %1  в коде Windows   (размер: 28 байт)").arg(argument));
    QCOMPARE(h.front(), h.w->ListBox1);
    QCOMPARE(h.w->textModel().rowCount(), 3);
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Первая строка"));
    QVERIFY(h.w->mnuOptions->menuAction()->isEnabled());
    QVERIFY(h.w->mnuWrite->menuAction()->isEnabled());
    QVERIFY(!h.w->mnuBackToLatin->isEnabled());
    QVERIFY(!h.w->Gauge1->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void WindowTest::menuItems_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");  // empty: on the menu bar
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("groupOf");  // first item of its radio group; empty: none
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("position");  // within its parent
    struct Row {
        const char *name, *parent, *caption;
        bool checked, enabled;
        const char *groupOf, *hint;
    };
    const Row rows[] = {
        {"mnuPreamb", "", "Предварительно...", false, true, "", ""},
        {"mnuNewFile", "mnuPreamb", "Указать следующий файл...", false, true, "", ""},
        {"mnuNoUnpack", "mnuPreamb", "Отключить распаковку", true, true, "mnuNoUnpack", ""},
        {"mnuBase64", "mnuPreamb", "Включить BASE64-распаковку", false, true, "mnuNoUnpack", ""},
        {"mnuUUE", "mnuPreamb", "Включить UUDECODE", false, true, "mnuNoUnpack", ""},
        {"mnuMIMEQP", "mnuPreamb", "Включить MIMEQP-распаковку", false, true, "mnuNoUnpack", ""},
        {"mnuMail", "mnuPreamb", "Разобрать письмо (MIME)", false, true, "mnuNoUnpack", ""},
        {"mnuRead", "", "Прочитать файл", false, true, "", ""},
        {"mnuRW", "mnuRead", "в коде Windows", true, true, "mnuRW", "win"},
        {"mnuRD", "mnuRead", "в коде Dos", false, true, "mnuRW", "dos"},
        {"mnuRK", "mnuRead", "в коде Koi-8", false, true, "mnuRW", "koi"},
        {"mnuRL", "mnuRead", "в латинице", false, true, "mnuRW", "lat"},
        {"mnuRISO", "mnuRead", "в коде ISO БЭСМ-6", false, true, "mnuRW", "besm"},
        {"-", "mnuRead", "", false, true, "", ""},
        {"mnuRead_utf8", "mnuRead", "в коде UTF-8", false, true, "mnuRW", "utf8"},
        {"mnuRead_utf16", "mnuRead", "в коде UTF-16", false, true, "mnuRW", "utf16"},
        {"mnuRead_iso", "mnuRead", "в коде ISO 8859-5", false, true, "mnuRW", "iso"},
        {"mnuRead_mac", "mnuRead", "в коде Mac", false, true, "mnuRW", "mac"},
        {"mnuOptions", "", "Дополнительно...", false, false, "", ""},
        {"mnuDosLines", "mnuOptions", "Строки в стиле Dos/Windows", true, true, "mnuDosLines", ""},
        {"mnuUnixLines", "mnuOptions", "Строки в стиле Unix", false, true, "mnuDosLines", ""},
        {"N1", "mnuOptions", "-----------------------------", false, false, "", ""},
        {"mnuCutSelected", "mnuOptions", "Вырезать выделенные строки", false, true, "", ""},
        {"mnuTabs", "mnuOptions", "Заменить \"Tab\" на пробелы", false, true, "", ""},
        {"mnuNumerate", "mnuOptions", "Нумеровать строки при чтении", false, true, "", ""},
        {"mnuClearCol", "mnuOptions", "Гасить 73-80 позиции строк", false, true, "", ""},
        {"mnuBackToLatin", "mnuOptions", "Вернуть латинские буквы", false, false, "", ""},
        {"N2", "mnuOptions", "---------------------------", false, false, "", ""},
        {"mnuAsText", "mnuOptions", "выдать как текст  (F4)", true, true, "mnuAsText", ""},
        {"mnuAsHex", "mnuOptions", "в шестнадцатиричном виде", false, true, "mnuAsText", ""},
        {"mnuStatist", "mnuOptions", "Статистика по файлу", false, true, "", ""},
        {"mnuExact", "mnuOptions", "Все знаки без потерь и без старых ограничений", false, true, "",
         ""},
        {"mnuRepair", "mnuOptions", "Исправить текст, прочитанный не в том коде", false, true, "",
         ""},
        {"mnuWrite", "", "Записать файл", false, false, "", ""},
        {"mnuWW", "mnuWrite", "в коде Windows", true, true, "mnuWW", "win"},
        {"mnuWD", "mnuWrite", "в коде Dos", false, true, "mnuWW", "dos"},
        {"mnuWK", "mnuWrite", "в коде Koi-8", false, true, "mnuWW", "koi"},
        {"mnuWL", "mnuWrite", "латиницей", false, true, "mnuWW", "lat"},
        {"-", "mnuWrite", "", false, true, "", ""},
        {"mnuWrite_utf8", "mnuWrite", "в коде UTF-8", false, true, "mnuWW", "utf8"},
        {"mnuWrite_utf16", "mnuWrite", "в коде UTF-16", false, true, "mnuWW", "utf16"},
        {"mnuWrite_iso", "mnuWrite", "в коде ISO 8859-5", false, true, "mnuWW", "iso"},
        {"mnuWrite_mac", "mnuWrite", "в коде Mac", false, true, "mnuWW", "mac"},
        {"mnuFinish", "", "Конец", false, true, "", ""},
    };
    QHash<QString, int> positions;
    for (const Row& r : rows) {
        // "-": a real separator, below which the later codes stand; it takes a place only.
        if (r.name[0] == '-') {
            ++positions[QString::fromLatin1(r.parent)];
            continue;
        }
        QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.parent)
                              << QString::fromUtf8(r.caption) << r.checked << r.enabled
                              << QString::fromLatin1(r.groupOf) << QString::fromLatin1(r.hint)
                              << positions[QString::fromLatin1(r.parent)]++;
    }
}

void WindowTest::menuItems() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(QString, groupOf);
    QFETCH(QString, hint);
    QFETCH(int, position);
    Harness h;
    QVERIFY(h.start());
    auto* item = h.w->findChild<QAction*>(name);
    QVERIFY(item);
    QCOMPARE(StripAmpersand(item->text()), caption);
    QCOMPARE(item->isChecked(), checked);
    QCOMPARE(item->isEnabled(), enabled);
    QCOMPARE(item->statusTip(), hint);
    QVERIFY(!item->isSeparator());
    // Menus hold only the items of the table, in its order: the hyphen rows are not separators.
    QList<QAction*> siblings =
        parent.isEmpty() ? h.w->menuBar()->actions() : h.w->findChild<QMenu*>(parent)->actions();
    QCOMPARE(siblings.indexOf(item), position);
    if (groupOf.isEmpty()) {
        QVERIFY(item->actionGroup() == nullptr);
    } else {
        QVERIFY(item->actionGroup());
        QCOMPARE(item->actionGroup(), h.w->findChild<QAction*>(groupOf)->actionGroup());
        QCOMPARE(item->actionGroup()->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
    }
}

void WindowTest::accessKeysAreDistinctPerMenu() {
    Harness h;
    QVERIFY(h.start());
    QList<QList<QAction*>> menus = {h.w->menuBar()->actions()};
    for (QMenu* m : {h.w->mnuPreamb, h.w->mnuRead, h.w->mnuOptions, h.w->mnuWrite})
        menus.push_back(m->actions());
    // The menu bar and the four menus, in the order of the table.
    QCOMPARE(menus.size(), 5);
    QStringList bar;
    for (QAction* a : menus[0]) bar.push_back(a->objectName());
    QCOMPARE(bar, QStringList({"mnuPreamb", "mnuRead", "mnuOptions", "mnuWrite", "mnuFinish"}));
    for (const QList<QAction*>& items : menus) {
        QSet<QChar> keys;
        for (QAction* a : items) {
            const QString text = a->text();
            const bool hasLetter =
                std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
            QCOMPARE(text.count(QLatin1Char('&')), hasLetter ? 1 : 0);
            if (!hasLetter) continue;
            QChar key = text[text.indexOf(QLatin1Char('&')) + 1].toUpper();
            QVERIFY2(!keys.contains(key), qPrintable(text));
            keys.insert(key);
        }
    }
    // Same captions in two menus: the read and write items get their keys in their own menus.
    // The code items share "в коде": their keys fall on the code's own name.
    QCOMPARE(h.w->mnuRW->text(), QStringLiteral("в коде &Windows"));
    QCOMPARE(h.w->mnuRD->text(), QStringLiteral("в коде &Dos"));
    QCOMPARE(h.w->mnuRK->text(), QStringLiteral("в коде &Koi-8"));
    QCOMPARE(h.w->mnuRL->text(), QStringLiteral("в &латинице"));
    QCOMPARE(h.w->mnuWL->text(), QStringLiteral("&латиницей"));
    QCOMPARE(h.w->windowPort().readCodeCaption(engine::ReadCode::Dos),
             std::string("в коде &Dos"_w));
}

void WindowTest::escTwiceAtStartShowsTextThenCloses() {
    Harness h;
    QVERIFY(h.start());
    h.key(Qt::Key_Escape);
    QCOMPARE(h.st().CurrentView, engine::kTextView);
    QCOMPARE(h.front(), h.w->ListBox1);
    QCOMPARE(h.caption(), QString());
    QCOMPARE(QApplication::focusWidget(), h.w->ListBox1);
    QVERIFY(h.w->isVisible());
    h.key(Qt::Key_Escape);
    QVERIFY(!h.w->isVisible());
}

void WindowTest::f4BeforeReadOnlySwapsChecks() {
    Harness h;
    QVERIFY(h.start());
    h.key(Qt::Key_F4);
    QVERIFY(h.w->mnuAsHex->isChecked());
    QVERIFY(!h.w->mnuAsText->isChecked());
    QCOMPARE(h.front(), h.w->Memo1);
    h.key(Qt::Key_F4);
    QVERIFY(h.w->mnuAsText->isChecked());
    QCOMPARE(h.front(), h.w->Memo1);

    // With rows in the hex view F4 switches views as well.
    h.read(h.w->mnuRW, DataFile("windows.txt"));
    h.key(Qt::Key_F4);
    QCOMPARE(h.front(), h.w->ListBox2);
    QCOMPARE(h.caption(),
             QStringLiteral("Файл %1  в 16-коде   (размер: 28 байт)").arg(DataFile("windows.txt")));
    h.key(Qt::Key_F4);
    QCOMPARE(h.front(), h.w->ListBox1);
}

void WindowTest::f1DisablesOptionsUntilTheNextKey() {
    Harness h;
    QVERIFY(h.start());
    // Before any read every key leaves the options off.
    h.key(Qt::Key_Down);
    QVERIFY(!h.w->mnuOptions->menuAction()->isEnabled());

    h.read(h.w->mnuRW, DataFile("windows.txt"));
    QVERIFY(h.w->mnuOptions->menuAction()->isEnabled());
    h.key(Qt::Key_F1);
    QVERIFY(!h.w->mnuOptions->menuAction()->isEnabled());
    QCOMPARE(h.front(), h.w->Memo1);
    QCOMPARE(h.st().CurrentView, engine::kHelpView);
    QCOMPARE(h.helpTopLine(), 0);
    h.key(Qt::Key_Down);
    QVERIFY(h.w->mnuOptions->menuAction()->isEnabled());
}

void WindowTest::f5CyclesColours_data() {
    QTest::addColumn<int>("presses");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("1 aqua") << 1 << QColor(0, 255, 255);
    QTest::newRow("8 gray") << 8 << QColor(128, 128, 128);
    QTest::newRow("9 white: the index wraps after 8") << 9 << QColor(255, 255, 255);
    QTest::newRow("10 aqua again") << 10 << QColor(0, 255, 255);
}

void WindowTest::f5CyclesColours() {
    QFETCH(int, presses);
    QFETCH(QColor, colour);
    Harness h;
    QVERIFY(h.start());
    const QColor textBefore = h.base(h.w->ListBox1);
    for (int i = 0; i < presses; ++i) h.key(Qt::Key_F5);
    QCOMPARE(h.base(h.w->Memo1), colour);
    // Only the view in front changes.
    QCOMPARE(h.base(h.w->ListBox1), textBefore);
}

void WindowTest::koi8ReadWrittenAsDos() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    QVERIFY(h.start());
    h.read(h.w->mnuRK, DataFile("koi8.txt"));
    QVERIFY(h.w->mnuRK->isChecked());
    QCOMPARE(h.w->textModel().rowCount(), 2);
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Привет, мир"));
    QVERIFY(h.w->mnuWrite->menuAction()->isEnabled());

    const QString out = dir.filePath(QStringLiteral("out.dos"));
    h.dialogs.outputAnswers.push_back(Name(out));
    h.w->mnuWD->trigger();
    QVERIFY(h.w->mnuWD->isChecked());
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(),
             Encode(QStringLiteral("Привет, мир\r\nВторая строка\r\n"), "IBM866"));
    // The default name offered was the input name with the code's suffix.
    QCOMPARE(h.dialogs.startNames.back(), Name(DataFile("koi8.txt")) + ".dos");

    // LF line ends through the other line style item.
    h.w->mnuUnixLines->trigger();
    QVERIFY(!h.w->mnuDosLines->isChecked());
    const QString unixOut = dir.filePath(QStringLiteral("out.koi"));
    h.dialogs.outputAnswers.push_back(Name(unixOut));
    h.w->mnuWK->trigger();
    QFile koi(unixOut);
    QVERIFY(koi.open(QIODevice::ReadOnly));
    QFile original(DataFile("koi8.txt"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(koi.readAll(), original.readAll());
}

void WindowTest::exitAfterChangeRemindsOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("realNotice");
    QTest::newRow("menu item") << QStringLiteral("menu") << false;
    QTest::newRow("Esc in the text view") << QStringLiteral("esc") << false;
    QTest::newRow("close box") << QStringLiteral("close") << false;
    // A real notice takes the focus: the Esc that showed it must not reach the window's own
    // handler as well, which would exit a second time once the box is closed.
    QTest::newRow("menu item, real notice") << QStringLiteral("menu") << true;
    QTest::newRow("Esc in the text view, real notice") << QStringLiteral("esc") << true;
    QTest::newRow("Esc in the hex view, real notice") << QStringLiteral("esc in hex") << true;
    QTest::newRow("Esc sent to the window, real notice") << QStringLiteral("esc to window") << true;
    QTest::newRow("close box, real notice") << QStringLiteral("close") << true;
}

void WindowTest::exitAfterChangeRemindsOnce() {
    QFETCH(QString, how);
    QFETCH(bool, realNotice);
    Harness h;
    h.dialogs.realNotices = realNotice;
    QVERIFY(h.start());
    h.read(h.w->mnuRW, DataFile("tabs.txt"));
    h.w->mnuTabs->trigger();
    QVERIFY(h.st().TextChanged);
    QVERIFY(!h.w->textModel().index(0).data(Qt::EditRole).toString().contains(QLatin1Char('\t')));
    if (how == QLatin1String("esc in hex")) {
        h.key(Qt::Key_F4);
        QCOMPARE(QApplication::focusWidget(), h.w->ListBox2);
    }
    if (how == QLatin1String("esc to window")) QApplication::focusWidget()->clearFocus();
    auto exit = [&] {
        if (how == QLatin1String("menu")) h.w->mnuFinish->trigger();
        if (how.startsWith(QLatin1String("esc"))) h.keyWherever(Qt::Key_Escape);
        if (how == QLatin1String("close")) h.w->close();
    };
    exit();
    QVERIFY(h.w->isVisible());
    QCOMPARE(h.dialogs.notices.size(), 1u);
    QCOMPARE(h.dialogs.notices[0].kind, engine::NoticeKind::Warning);
    QCOMPARE(h.dialogs.notices[0].text, std::string("А Вы не забыли записать файл ?"_w) + "\r" +
                                            std::string("(больше напоминать не буду!!!)"_w));
    QVERIFY(!h.st().TextChanged);
    // The changed text is still there to be written.
    QCOMPARE(h.w->textModel().rowCount(), 2);
    QVERIFY(!h.w->textModel().index(0).data(Qt::EditRole).toString().contains(QLatin1Char('\t')));
    exit();
    QVERIFY(!h.w->isVisible());
    QCOMPARE(h.dialogs.notices.size(), 1u);
}

void WindowTest::statisticsScrollsHelpToItsMarker() {
    Harness h;
    QVERIFY(h.start());
    h.read(h.w->mnuRW, DataFile("windows.txt"));
    QCOMPARE(h.st().StatisticsLine, kHelpLines - 1);
    // The report's 69 lines follow the marker, and a second read's take their place.
    const QTextDocument* help = h.w->Memo1->document();
    for (int read = 0; read < 2; ++read) {
        if (read == 1) h.read(h.w->mnuRW, DataFile("windows.txt"));
        QCOMPARE(help->blockCount(), kHelpLines + 69);
        QVERIFY(help->findBlockByNumber(kHelpLines).text().startsWith(
            QStringLiteral("Статистика по файлу")));
        QVERIFY(help->lastBlock().text().contains(QStringLiteral(" FF : ")));
    }
    // Narrow enough that the help lines above the marker wrap: the marker is still at the top.
    h.w->resize(420, h.w->height());
    QCoreApplication::processEvents();
    h.w->mnuStatist->trigger();
    QCOMPARE(h.front(), h.w->Memo1);
    QCOMPARE(h.helpTopLine(), kHelpLines - 1);
    QVERIFY(h.w->Memo1->document()->findBlockByNumber(kHelpLines - 1).text().startsWith(
        QLatin1String("###")));
    QVERIFY(h.w->mnuOptions->menuAction()->isEnabled());
    h.key(Qt::Key_F1);
    QCOMPARE(h.helpTopLine(), 0);
}

void WindowTest::modelsStayConsistent() {
    Harness h;
    QVERIFY(h.start());
    QAbstractItemModelTester textTester(&h.w->textModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester hexTester(&h.w->hexModel(),
                                       QAbstractItemModelTester::FailureReportingMode::QtTest);
    h.read(h.w->mnuRW, DataFile("tabs.txt"));
    QCOMPARE(h.w->textModel().rowCount(), 2);
    QCOMPARE(h.w->hexModel().rowCount(), 1);
    // Control bytes of the character column are drawn as dots; the row text is otherwise the
    // engine's.
    const QString row = h.w->hexModel().index(0).data().toString();
    QVERIFY2(row.endsWith(QStringLiteral("a·b·plain·")), qPrintable(row));
    QVERIFY(row.startsWith(QLatin1String("000000 :  61 09 62 0A")));
    h.w->mnuTabs->trigger();
    h.w->ListBox1->selectRows(1, 1);
    h.w->mnuCutSelected->trigger();
    QCOMPARE(h.w->textModel().rowCount(), 1);
    // A new file: both lists cleared, then refilled by the read.
    h.dialogs.inputAnswers.push_back(Name(DataFile("windows.txt")));
    h.w->mnuNewFile->trigger();
    QCOMPARE(h.w->textModel().rowCount(), 3);
    h.w->mnuNumerate->trigger();  // re-reads at once, numbered
    QVERIFY(h.w->mnuNumerate->isChecked());
    QVERIFY(h.w->textModel().index(2).data().toString().endsWith(QStringLiteral("Третья")));
    QVERIFY(h.w->textModel().index(2).data().toString().startsWith(QStringLiteral("000003")));
}

void WindowTest::cutRemovesTheLinesSelectedInTheList() {
    Harness h;
    QVERIFY(h.start());
    h.read(h.w->mnuRW, DataFile("windows.txt"));
    recode::RowView* list = h.w->ListBox1;
    // Click the first line, Ctrl+click the third.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->rowRect(0).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->rowRect(2).center());
    QCOMPARE(list->selectedCount(), 2);
    h.w->mnuCutSelected->trigger();
    QCOMPARE(h.w->textModel().rowCount(), 1);
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Вторая"));
    QVERIFY(h.st().TextChanged);
    QCOMPARE(list->selectedCount(), 0);
}

void WindowTest::linesShowWholeWithScrollRangeOfTheLongest_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("action");
    // Both under the 251 bytes at which a read splits a line.
    const QString longest = QStringLiteral("Длинная строка, которую видно целиком. ").repeated(6);
    const QString longer = QStringLiteral("Ещё длиннее, и она одна. ").repeated(10);
    // The last line is short: the list would otherwise size every row by the last one.
    QTest::newRow("longest in the middle") << QStringList{"short", longest, "end"} << QString();
    QTest::newRow("after the longest is cut, the next one")
        << QStringList{"a", longer, longest, "b"} << QStringLiteral("cut line 1");
    QTest::newRow("a tab is as wide as many letters")
        << QStringList{QStringLiteral("\t").repeated(60) + "x", QStringLiteral("y").repeated(60),
                       "z"}
        << QString();
    QTest::newRow("a line that grows by tab replacement")
        << QStringList{QStringLiteral("\t").repeated(40) + "x", "only a few words here"}
        << QStringLiteral("tabs");
}

void WindowTest::linesShowWholeWithScrollRangeOfTheLongest() {
    QFETCH(QStringList, lines);
    QFETCH(QString, action);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), "windows-1251"));
    file.close();

    Harness h;
    QVERIFY(h.start());
    h.w->resize(1100, h.w->height());
    h.read(h.w->mnuRW, path);
    recode::RowView* list = h.w->ListBox1;
    if (action == QLatin1String("cut line 1")) {
        list->selectRows(1, 1);
        h.w->mnuCutSelected->trigger();
        QCOMPARE(h.w->textModel().rowCount(), lines.size() - 1);
    }
    if (action == QLatin1String("tabs")) h.w->mnuTabs->trigger();
    QCoreApplication::processEvents();

    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (int row = 0; row < h.w->textModel().rowCount(); ++row) {
        const QString text = h.w->textModel().index(row).data().toString();
        const int width = metrics.horizontalAdvance(text);
        widest = std::max(widest, width);
        QVERIFY2(list->rowRect(row).width() >= width, qPrintable(text));
    }
    QVERIFY(widest > list->viewport()->width());
    // The scroll range ends at the end of the longest line, with no more than the item margins.
    const int reach = list->horizontalScrollBar()->maximum() + list->viewport()->width();
    QVERIFY2(reach >= widest && reach <= widest + 16,
             qPrintable(QStringLiteral("reach %1, widest line %2").arg(reach).arg(widest)));
}

void WindowTest::ioErrorLeavesWindowUsable() {
    Harness h;
    QVERIFY(h.start());
    {
        MessageBoxCloser closer;
        h.read(h.w->mnuRW, QStringLiteral("/tmp/broken.fail"));
        QCOMPARE(closer.text, QStringLiteral("Cannot read /tmp/broken.fail: Input/output error"));
        QCOMPARE(closer.icon, QMessageBox::Critical);
    }
    QVERIFY(!h.w->Gauge1->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!h.w->textModel().frozen());
    QVERIFY(!h.w->hexModel().frozen());
    QVERIFY(h.st().CurrentView != engine::kGauge);
    QVERIFY(h.front() != nullptr);
    QVERIFY(h.w->isVisible());

    // The next command works.
    h.dialogs.inputAnswers.push_back(Name(DataFile("windows.txt")));
    h.w->mnuNewFile->trigger();
    QCOMPARE(h.w->textModel().rowCount(), 3);
    QCOMPARE(h.front(), h.w->ListBox1);
}

// The later codes through their items: the caption names the code, the radio groups move, and a
// character Windows-1251 lacks is told in the message bar, whose button reads again exactly.
void WindowTest::laterCodesReadAndWriteWithTheMessageBar() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    QVERIFY(h.start());
    auto* readUtf8 = h.w->findChild<QAction*>(QStringLiteral("mnuRead_utf8"));
    auto* writeIso = h.w->findChild<QAction*>(QStringLiteral("mnuWrite_iso"));
    QVERIFY(readUtf8 && writeIso);
    QVERIFY(h.w->mnuRead->actions().at(5)->isSeparator());

    const QString path = DataFile("utf8.txt");
    h.read(readUtf8, path);
    QVERIFY(readUtf8->isChecked());
    QVERIFY(!h.w->mnuRW->isChecked());
    QCOMPARE(h.caption(),
             QStringLiteral("Файл ") + path +
                 QStringLiteral("  в коде UTF-8   (размер: %1 байт)").arg(QFileInfo(path).size()));
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Привет, мир ?"));
    // A Windows line: a byte is a character of the row the view shows.
    QCOMPARE(h.w->textModel().displayPosition(0, 12), 12);

    recode::MessageBar* bar = h.w->messageBar;
    QVERIFY(bar->isVisible());
    // The character is named as itself, though the Windows code has none.
    QCOMPARE(bar->text(), QStringLiteral("Знаков без соответствия в коде Windows: 1 (∞). "
                                         "Первый: строка 1, позиция 13."));
    QCOMPARE(bar->buttons().size(), 1);
    QCOMPARE(bar->buttons()[0]->text(), QStringLiteral("Перекодировать точно"));
    QVERIFY(bar->focusPolicy() == Qt::NoFocus && bar->buttons()[0]->focusPolicy() == Qt::NoFocus);
    QCOMPARE(QApplication::focusWidget(), h.w->ListBox1);

    // The button turns the true rules on and reads again: the line keeps its ∞, nothing is lost.
    bar->buttons()[0]->click();
    QVERIFY(h.st().options.rules == engine::Rules::True);
    QVERIFY(h.w->mnuExact->isChecked());
    QVERIFY(readUtf8->isChecked());
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Привет, мир ∞"));
    QVERIFY(!bar->isVisible());
    // Kept in UTF-8: the ∞ at byte 21 is the row's 13th character.
    QCOMPARE(h.w->textModel().displayPosition(0, 21), 12);

    // A write in a later code: the same lines as iconv would give them. ISO 8859-5 has no ∞ and
    // nothing like it; the bar names it, and offers nothing, the true rules being on.
    const QString out = dir.filePath(QStringLiteral("out.iso"));
    h.dialogs.outputAnswers.push_back(Name(out));
    writeIso->trigger();
    QVERIFY(writeIso->isChecked());
    QVERIFY(!h.w->mnuWW->isChecked());
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(),
             Encode(QStringLiteral("Привет, мир ?\r\nВторая строка\r\n"), "ISO-8859-5"));
    QVERIFY(h.caption().contains(QStringLiteral("записан в коде ISO 8859-5")));
    QCOMPARE(bar->text(), QStringLiteral("Знаков без соответствия в коде ISO 8859-5: 1 (∞). "
                                         "Первый: строка 1, позиция 13."));
    QVERIFY(bar->buttons().isEmpty());
    QCOMPARE(h.dialogs.startNames.back(), Name(DataFile("utf8.txt")) + ".iso");

    // The next read closes the bar; read in the Windows code, the file looks like UTF-8, which
    // the bar says, and F6 reads it so.
    h.st().options.rules = engine::Rules::Classic;
    h.w->mnuRW->trigger();
    QCOMPARE(bar->text(), QStringLiteral("Похоже, этот файл в коде UTF-8."));
    QCOMPARE(bar->buttons().size(), 1);
    QCOMPARE(bar->buttons()[0]->text(), QStringLiteral("Прочитать в коде UTF-8"));
    h.key(Qt::Key_F6);
    QVERIFY(readUtf8->isChecked());
    QVERIFY(bar->text().startsWith(QStringLiteral("Знаков без соответствия")));
}

// The true rules switched on through their item: a DOS table keeps its box drawing, a UTF-8 file
// (with ∞ in its name) its ∞, emoji and CJK, and a line of 700 characters stays one line that
// the list scrolls to its end. Cut, tabs to blanks and a UTF-8 write keep every character.
void WindowTest::trueRulesShowEditAndWriteEveryCharacter() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList table = {QStringLiteral("┌───────────────────┬──────────┐"),
                               QStringLiteral("│ Наименование      │ Цена, №  │"),
                               QStringLiteral("├───────────────────┼──────────┤"),
                               QStringLiteral("│ Ёлка зелёная      │ 100 руб. │"),
                               QStringLiteral("│ Игрушки на ёлку   │  50 руб. │"),
                               QStringLiteral("└───────────────────┴──────────┘")};
    const QString dosPath = dir.filePath(QStringLiteral("table.dos"));
    QFile dos(dosPath);
    QVERIFY(dos.open(QIODevice::WriteOnly));
    dos.write(Encode(table.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), "IBM866"));
    dos.close();

    const QString wide = QStringLiteral("Длинная строка ∞ 漢 ").repeated(35);
    const QStringList lines = {QStringLiteral("Знаки: ∞ ─│ 😀 漢"), QStringLiteral("\tтаб\t∞"),
                               wide, QStringLiteral("конец")};
    const QString utf8Path = dir.filePath(QStringLiteral("знаки ∞.txt"));
    QFile utf8(utf8Path);
    QVERIFY(utf8.open(QIODevice::WriteOnly));
    utf8.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    utf8.close();

    Harness h;
    QVERIFY(h.start());
    h.w->resize(900, h.w->height());
    recode::MessageBar* bar = h.w->messageBar;
    auto rows = [&] {
        QStringList shown;
        for (int row = 0; row < h.w->textModel().rowCount(); ++row)
            shown.push_back(h.w->textModel().index(row).data(Qt::EditRole).toString());
        return shown;
    };

    // The classic rules have no box drawing in their lines.
    h.read(h.w->mnuRD, dosPath);
    QVERIFY(!rows().join(QString()).contains(QStringLiteral("─")));
    // The item reads the file again by the true rules.
    QVERIFY(!h.w->mnuExact->isChecked());
    h.w->mnuExact->trigger();
    QVERIFY(h.st().options.rules == engine::Rules::True);
    QVERIFY(h.w->mnuExact->isChecked());
    QCOMPARE(rows(), table);
    // In a fixed-pitch font, so that the table lines up.
    QVERIFY(QFontInfo(h.w->ListBox1->font()).fixedPitch());
    // Nothing is lost. The bar may hold the detector's guess only, which a table drawn mostly
    // in lines leads astray (its bytes are letters in ISO 8859-5).
    QVERIFY2(!bar->isVisible() || bar->text().startsWith(QStringLiteral("Похоже, этот файл")),
             qPrintable(bar->text()));
    const QString hexRow = h.w->hexModel().index(0).data().toString();
    QVERIFY2(hexRow.contains(QStringLiteral("┌───────────────")), qPrintable(hexRow));

    // The next file, in UTF-8; its name shows in the caption as it is.
    auto* readUtf8 = h.w->findChild<QAction*>(QStringLiteral("mnuRead_utf8"));
    auto* writeUtf8 = h.w->findChild<QAction*>(QStringLiteral("mnuWrite_utf8"));
    QVERIFY(readUtf8 && writeUtf8);
    readUtf8->trigger();
    h.read(h.w->mnuNewFile, utf8Path);
    QCOMPARE(rows(), lines);
    QVERIFY(!bar->isVisible());
    QCOMPARE(h.caption(), QStringLiteral("Файл %1  в коде UTF-8   (размер: %2 байт)")
                              .arg(utf8Path)
                              .arg(QFileInfo(utf8Path).size()));

    recode::RowView* list = h.w->ListBox1;
    auto reachesTheWideLine = [&] {
        QCoreApplication::processEvents();
        const int reach = list->horizontalScrollBar()->maximum() + list->viewport()->width();
        const int width = QFontMetrics(list->font()).horizontalAdvance(wide);
        return reach >= width;
    };
    QVERIFY(reachesTheWideLine());

    // Cut the first line, selected in the list.
    list->selectRows(0, 0);
    h.w->mnuCutSelected->trigger();
    QCOMPARE(rows(), lines.mid(1));
    QVERIFY(reachesTheWideLine());

    // Tabs to blanks, by characters: ∞ is one.
    h.w->mnuTabs->trigger();
    const QString expanded = QStringLiteral("        таб     ∞");
    QCOMPARE(h.w->textModel().index(0).data().toString(), expanded);

    h.w->mnuUnixLines->trigger();
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    h.dialogs.outputAnswers.push_back(Name(out));
    writeUtf8->trigger();
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(),
             (QStringList{expanded, wide, QStringLiteral("конец")}.join(QLatin1Char('\n')) +
              QLatin1Char('\n'))
                 .toUtf8());
    QVERIFY(!bar->isVisible());
    QVERIFY(!h.st().TextChanged);
}

// The rules chosen through the item are kept, and the next run starts with them; a first run,
// with nothing kept, starts classic.
void WindowTest::rulesChosenAreKeptForTheNextRun() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("recode.conf"));
    const engine::Rules runs[] = {engine::Rules::Classic, engine::Rules::True,
                                  engine::Rules::Classic};
    for (engine::Rules atStart : runs) {
        Harness h;
        h.settingsFile = settings;
        QVERIFY(h.start());
        QVERIFY(h.st().options.rules == atStart);
        QCOMPARE(h.w->mnuExact->isChecked(), atStart == engine::Rules::True);
        // Switched for the next run.
        h.w->mnuExact->trigger();
    }
}

// A file opened at start-up is read in the Windows code, as always; the detector then suggests
// its real code. The automatic item reads in the best code, and F6 goes through the ranking.
void WindowTest::detectionSuggestsAndF6GoesThroughTheRanking() {
    Harness h;
    QVERIFY(h.start({QStringLiteral("recode"), DataFile("koi8.txt")}));
    QVERIFY(h.w->mnuRW->isChecked());
    recode::MessageBar* bar = h.w->messageBar;
    QCOMPARE(bar->text(), QStringLiteral("Похоже, этот файл в коде Koi-8."));
    QCOMPARE(bar->buttons().size(), 1);
    QCOMPARE(bar->buttons()[0]->text(), QStringLiteral("Прочитать в коде Koi-8"));
    QVERIFY(h.caption().contains(QStringLiteral("в коде Windows")));
    bar->buttons()[0]->click();
    QVERIFY(h.w->mnuRK->isChecked());
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Привет, мир"));
    QVERIFY(h.caption().contains(QStringLiteral("в коде Koi-8")));
    QVERIFY(bar->text().startsWith(QStringLiteral("Код: Koi-8 (вариант 1 из ")));
    QVERIFY(bar->text().endsWith(QStringLiteral(" — F6)")));

    // F6 reads in the next candidate, and the bar names it (unless that read's own losses come
    // first: a text in KOI-8 read in another code loses characters).
    h.key(Qt::Key_F6);
    QVERIFY(!h.w->mnuRK->isChecked());
    QVERIFY2(bar->text().contains(QStringLiteral("(вариант 2 из ")) ||
                 bar->text().startsWith(QStringLiteral("Знаков")),
             qPrintable(bar->text()));

    // The automatic item starts from the best code again.
    auto* autoRead = h.w->findChild<QAction*>(QStringLiteral("mnuAutoRead"));
    QVERIFY(autoRead);
    const QList<QAction*> readItems = h.w->mnuRead->actions();
    QCOMPARE(readItems.value(readItems.indexOf(autoRead) + 1), h.w->mnuLinesRead);
    QVERIFY(!autoRead->isCheckable());
    autoRead->trigger();
    QVERIFY(h.w->mnuRK->isChecked());
    QVERIFY(bar->text().startsWith(QStringLiteral("Код: Koi-8 (вариант 1 из ")));
}

// The item after the automatic one reads each run of lines in its own code and names the runs
// in the message bar; a read again keeps them, and a file in one code is read as the automatic
// item reads it.
void WindowTest::linesItemReadsEachRunInItsCode() {
    Harness h;
    QVERIFY(h.start());
    MessageBoxCloser noBox;
    QAction* lines = h.w->findChild<QAction*>(QStringLiteral("mnuLinesRead"));
    QVERIFY(lines);
    QCOMPARE(h.w->mnuRead->actions().last(), lines);
    QVERIFY(!lines->isCheckable());
    QCOMPARE(StripAmpersand(lines->text()), QStringLiteral("определить код каждой строки"));

    const std::string_view koi = "Съешь же этих мягких французских булок, да выпей чаю."_w;
    const std::string_view win = "Широкая электрификация южных губерний даст мощный толчок."_w;
    std::string bytes;
    auto put = [&bytes](engine::Code code, std::string_view windows, int times) {
        const auto& table = engine::CodeOf(code).writeTable->bytes;
        for (int i = 0; i < times; ++i) {
            for (char c : windows) bytes += static_cast<char>(table[static_cast<std::uint8_t>(c)]);
            bytes += '\n';
        }
    };
    put(engine::Code::Koi8, koi, 4);
    put(engine::Code::Windows, win, 3);
    QTemporaryDir dir;
    const QString mixed = dir.filePath(QStringLiteral("mixed.txt"));
    QFile out(mixed);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes.data(), static_cast<qint64>(bytes.size()));
    out.close();
    h.read(h.w->mnuNewFile, mixed);

    lines->trigger();
    recode::MessageBar* bar = h.w->messageBar;
    auto shown = [&h](int row) { return h.w->textModel().index(row).data().toString(); };
    QCOMPARE(shown(0), recode::FromCp1251(koi));
    QCOMPARE(shown(4), recode::FromCp1251(win));
    QCOMPARE(bar->text(), QStringLiteral("Строки 1–4: Koi-8; 5–7: Windows"));
    QVERIFY(h.caption().contains(QStringLiteral("в разных кодах по строкам")));
    QVERIFY(h.w->mnuRK->isChecked());

    // The other rule set reads again, by lines still; a code chosen ends it.
    h.w->mnuExact->trigger();
    QCOMPARE(shown(0), recode::FromCp1251(koi));
    QCOMPARE(shown(4), recode::FromCp1251(win));
    h.w->mnuRK->trigger();
    QVERIFY(shown(4) != recode::FromCp1251(win));
    h.w->mnuExact->trigger();

    // A file in one code: as the automatic item.
    h.read(h.w->mnuNewFile, DataFile("koi8.txt"));
    lines->trigger();
    QVERIFY(h.w->mnuRK->isChecked());
    QVERIFY(bar->text().startsWith(QStringLiteral("Код: Koi-8 (вариант 1 из ")));
    QVERIFY(noBox.text.isEmpty());
}

// F6 offers only codes that scored and can read the file: it never tries UTF-16 without a
// byte-order mark, and after every press the bar, the caption and the checked item name one
// code. A file that is not text is ranked in no code.
void WindowTest::rankingHoldsOnlyCodesThatReadTheFile() {
    Harness h;
    QVERIFY(h.start());
    MessageBoxCloser noBox;
    h.read(h.w->mnuNewFile, DataFile("koi8.txt"));
    h.w->mnuAutoRead->trigger();
    recode::MessageBar* bar = h.w->messageBar;
    const std::size_t ranked = h.st().DetectedCodes.size();
    QVERIFY(ranked >= 2);
    for (engine::Code code : h.st().DetectedCodes)
        QVERIFY(code != engine::Code::Utf16 && code != engine::Code::Utf8);
    for (std::size_t press = 0; press <= ranked; ++press) {
        QAction* checked = h.w->mnuRead->actions().value(0)->actionGroup()->checkedAction();
        QVERIFY(checked);
        const QString caption = StripAmpersand(checked->text());
        QVERIFY2(h.caption().contains(caption), qPrintable(h.caption() + " / " + caption));
        // The bar names the code read in, unless that read's own losses come first.
        const QString title =
            recode::FromCp1251(engine::CodeOf(h.st().options.readCode).title);
        QVERIFY2(bar->text().startsWith(QStringLiteral("Код: ") + title + QStringLiteral(" (")) ||
                     bar->text().startsWith(QStringLiteral("Знаков")),
                 qPrintable(bar->text()));
        h.key(Qt::Key_F6);
    }
    QVERIFY(noBox.text.isEmpty());
    QVERIFY(h.dialogs.notices.empty());

    // Control bytes throughout: the read says it is not a text, and no code is offered.
    QTemporaryDir dir;
    const QString binary = dir.filePath(QStringLiteral("data.bin"));
    QFile out(binary);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i) bytes.append(static_cast<char>(i * 7 % 256));
    out.write(bytes);
    out.close();
    h.read(h.w->mnuNewFile, binary);
    h.dialogs.notices.clear();
    h.w->mnuAutoRead->trigger();
    QVERIFY(h.st().DetectedCodes.empty());
    QVERIFY2(!bar->isVisible() || !bar->text().startsWith(QStringLiteral("Код: ")),
             qPrintable(bar->text()));
    const engine::ReadCode before = h.st().options.readCode;
    h.key(Qt::Key_F6);
    QCOMPARE(h.st().options.readCode, before);
    QVERIFY(noBox.text.isEmpty());
}

// The suggestion comes after every read alike: a file chosen through the dialog gets it as one
// opened at start-up, and F6 then reads the code suggested. With unpacking it looks at the
// unpacked text; a letter, whose parts name their charsets, gets none.
void WindowTest::suggestionFollowsEveryReadAsItsTextIs() {
    Harness h;
    QVERIFY(h.start());
    recode::MessageBar* bar = h.w->messageBar;
    h.read(h.w->mnuNewFile, DataFile("koi8.txt"));
    QVERIFY(h.w->mnuRW->isChecked());
    QCOMPARE(bar->text(), QStringLiteral("Похоже, этот файл в коде Koi-8."));
    h.key(Qt::Key_F6);
    QVERIFY(h.w->mnuRK->isChecked());
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Привет, мир"));

    // The same text in quoted-printable: the suggestion is made from the unpacked bytes.
    QFile koi(DataFile("koi8.txt"));
    QVERIFY(koi.open(QIODevice::ReadOnly));
    QByteArray quoted;
    for (char c : koi.readAll()) {
        const auto b = static_cast<unsigned char>(c);
        quoted += b < 0x80 && b != '=' ? QByteArray(1, c)
                                       : QByteArray("=") + QByteArray::number(b, 16).toUpper();
    }
    QTemporaryDir dir;
    const QString qp = dir.filePath(QStringLiteral("koi8.qp"));
    QFile out(qp);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(quoted);
    out.close();
    h.w->mnuRW->trigger();
    h.read(h.w->mnuNewFile, qp);
    h.w->mnuMIMEQP->trigger();
    QCOMPARE(bar->text(), QStringLiteral("Похоже, этот файл в коде Koi-8."));

    // A letter: no suggestion about the file's bytes.
    h.w->mnuNoUnpack->trigger();
    h.read(h.w->mnuNewFile, MailFile("koi8_quoted_printable.eml"));
    h.w->mnuMail->trigger();
    QVERIFY(h.w->mnuMail->isChecked());
    QVERIFY2(!bar->isVisible() || !bar->text().startsWith(QStringLiteral("Похоже")),
             qPrintable(bar->text()));
}

// Ctrl+F opens the find bar with the focus in it; Enter and F3 find the next match (wrapping
// round), Shift+F3 the one before, Esc closes the bar and gives the view the focus back. In
// the hex view the bar takes hex bytes. Ctrl+G goes to a line, or to an offset in hex.
void WindowTest::findBarAndGoTo() {
    QTemporaryDir dir;
    const QString path = LinesFile(dir, 1000, {500, 900});
    Harness h;
    QVERIFY(h.start({QStringLiteral("recode"), path}));
    QVERIFY(!h.w->findBar->isVisible());
    auto row = [&] { return h.w->ListBox1->currentRow(); };
    auto status = [&] { return h.w->findBar->findChild<QLabel*>(QStringLiteral("findStatus"))->text(); };
    h.keyWherever(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(h.w->findBar->isVisible());
    QLineEdit* field = h.w->findBar->field();
    QCOMPARE(QApplication::focusWidget(), field);
    field->insert(QStringLiteral("ИСКОМОЕ"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(row(), 499);
    h.key(Qt::Key_F3);
    QCOMPARE(row(), 899);
    h.key(Qt::Key_F3);
    QCOMPARE(row(), 499);
    QCOMPARE(status(), QStringLiteral("Найдено с начала файла"));
    h.keyWherever(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(row(), 899);
    QCOMPARE(status(), QStringLiteral("Найдено с конца файла"));
    field->setText(QStringLiteral("луна"));
    h.key(Qt::Key_F3);
    QCOMPARE(row(), 899);
    QCOMPARE(status(), QStringLiteral("Не найдено"));
    h.key(Qt::Key_Escape);
    QVERIFY(!h.w->findBar->isVisible());
    QCOMPARE(QApplication::focusWidget(), h.w->ListBox1);
    QVERIFY(h.w->isVisible());

    // F3 in the view searches again with what the bar holds.
    field->setText(QStringLiteral("искомое слово"));
    h.w->ListBox1->setCurrentRow(0);
    h.key(Qt::Key_F3);
    QCOMPARE(row(), 499);

    auto backInWindow = [&] {
        h.w->activateWindow();
        return QTest::qWaitForWindowActive(h.w.get());
    };
    AnswerInputDialog(QStringLiteral("42"));
    h.keyWherever(Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(row(), 41);
    AnswerInputDialog(QStringLiteral("1001"));
    h.keyWherever(Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(row(), 41);
    QCOMPARE(h.w->messageBar->text(), QStringLiteral("Нет строки с таким номером"));
    QVERIFY(backInWindow());

    // The hex view: the Windows bytes of "Иск", and an offset.
    h.key(Qt::Key_F4);
    QCOMPARE(h.st().CurrentView, engine::kHexView);
    auto hexRow = [&] { return h.w->ListBox2->currentRow(); };
    h.keyWherever(Qt::Key_F, Qt::ControlModifier);
    field->setText(QStringLiteral("C8 F1 EA"));
    QTest::keyClick(field, Qt::Key_Return);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const qint64 at = file.readAll().indexOf("\xC8\xF1\xEA");
    QCOMPARE(hexRow(), static_cast<int>(at / 16));
    field->setText(QStringLiteral("Иск"));
    h.key(Qt::Key_F3);
    QVERIFY(hexRow() > static_cast<int>(at / 16));
    h.key(Qt::Key_Escape);
    AnswerInputDialog(QStringLiteral("0x20"));
    h.keyWherever(Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(hexRow(), 2);
    AnswerInputDialog(QStringLiteral("100."));
    h.keyWherever(Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(hexRow(), 6);
}

// A file dropped on the window is read with the current settings; each read goes to the top
// of the recent files, which read it again in its code and unpacking, in this run and the next.
void WindowTest::droppedAndRecentFilesAreRead() {
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("recode.conf"));
    {
        Harness h;
        h.settingsFile = settings;
        QVERIFY(h.start());
        QVERIFY(!h.w->mnuRecent->menuAction()->isEnabled());
        h.read(h.w->mnuRW, DataFile("koi8.txt"));
        h.w->mnuRK->trigger();  // the same file again, in Koi-8: there once, in its last code
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(DataFile("windows.txt"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(h.w.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h.w.get(), &drop);
        QTRY_VERIFY(h.caption().contains(QStringLiteral("windows.txt")));
        QVERIFY(h.w->mnuRK->isChecked());  // the current settings
        QCOMPARE(h.w->mnuRecent->actions().size(), 2);
    }
    Harness h;
    h.settingsFile = settings;
    QVERIFY(h.start());
    QVERIFY(h.w->mnuRW->isChecked());
    const QList<QAction*> recent = h.w->mnuRecent->actions();
    QCOMPARE(recent.size(), 2);
    QVERIFY(recent[0]->text().contains(QStringLiteral("windows.txt")));
    QVERIFY(recent[1]->text().contains(QStringLiteral("koi8.txt — в коде Koi-8")));
    recent[1]->trigger();
    QVERIFY(h.w->mnuRK->isChecked());
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Привет, мир"));
    QVERIFY(h.w->mnuRecent->actions()[0]->text().contains(QStringLiteral("koi8.txt")));
}

// The line ends, the views' colours and the window's size are kept for the next run; a first
// run starts as always.
void WindowTest::choicesAreKeptForTheNextRun() {
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("recode.conf"));
    QColor helpColor;
    {
        Harness h;
        h.settingsFile = settings;
        QVERIFY(h.start());
        QVERIFY(h.w->mnuDosLines->isChecked());
        QCOMPARE(h.base(h.w->Memo1), QColor(Qt::white));
        h.w->mnuUnixLines->trigger();
        h.key(Qt::Key_F5);
        helpColor = h.base(h.w->Memo1);
        QVERIFY(helpColor != QColor(Qt::white));
        h.w->resize(700, 500);
        h.w->close();
    }
    Harness h;
    h.settingsFile = settings;
    QVERIFY(h.start());
    QVERIFY(h.w->mnuUnixLines->isChecked());
    QCOMPARE(h.base(h.w->Memo1), helpColor);
    QCOMPARE(h.w->width(), 700);
}

// A UTF-8 file that holds text once read as Windows-1251: after its read the bar offers the
// repair, whose button puts the text right; the item says when there is nothing to repair.
void WindowTest::repairOfferedAfterAReadOfDamagedText() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("damaged.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("РџСЂРёРІРµС‚, РјРёСЂ!\nР’С‚РѕСЂР°СЏ СЃС‚СЂРѕРєР°.\n").toUtf8());
    file.close();
    Harness h;
    QVERIFY(h.start());
    auto* readUtf8 = h.w->findChild<QAction*>(QStringLiteral("mnuRead_utf8"));
    QVERIFY(readUtf8);
    h.read(readUtf8, path);
    recode::MessageBar* bar = h.w->messageBar;
    QCOMPARE(bar->text(), QStringLiteral("Похоже, текст в коде UTF-8 прочитан как Windows и "
                                         "записан в коде UTF-8."));
    QCOMPARE(bar->buttons().size(), 1);
    QCOMPARE(bar->buttons()[0]->text(), QStringLiteral("Исправить текст"));
    bar->buttons()[0]->click();
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Привет, мир!"));
    QCOMPARE(h.w->textModel().index(1).data().toString(), QStringLiteral("Вторая строка."));
    QVERIFY(h.st().TextChanged);
    QCOMPARE(bar->text().left(30), QStringLiteral("Исправлено: текст в коде UTF-8"));

    // The repaired file itself needs nothing: no offer after its read, and the item says so.
    const QString clean = dir.filePath(QStringLiteral("clean.txt"));
    QFile cleanFile(clean);
    QVERIFY(cleanFile.open(QIODevice::WriteOnly));
    cleanFile.write(QStringLiteral("Привет, мир!\n").toUtf8());
    cleanFile.close();
    h.dialogs.inputAnswers.push_back(Name(clean));
    h.w->mnuNewFile->trigger();
    QVERIFY(!bar->isVisible() || !bar->text().startsWith(QStringLiteral("Похоже, текст")));
    h.w->mnuRepair->trigger();
    QVERIFY(bar->text().startsWith(QStringLiteral("Исправлять нечего")));
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Привет, мир!"));
}

// The mail item reads the chosen file again as a letter, and a file that is none leaves the
// views empty with a notice.
void WindowTest::mailItemRereadsAsLetter() {
    Harness h;
    QVERIFY(h.start());
    const QString letter = MailFile("koi8_quoted_printable.eml");
    h.read(h.w->mnuRW, letter);
    h.dialogs.notices.clear();  // the notice of the header lines a plain read finds

    h.w->mnuMail->trigger();
    QVERIFY(h.w->mnuMail->isChecked());
    QCOMPARE(h.st().options.unpacking, engine::Unpacking::Mail);
    QCOMPARE(h.caption(), QStringLiteral("Файл %1  письмо (MIME)  (размер: %2 байт)")
                              .arg(letter)
                              .arg(QFileInfo(letter).size()));
    QCOMPARE(h.w->textModel().index(3).data().toString(),
             QStringLiteral("Subject: Привет из Москвы"));
    QCOMPARE(h.w->textModel().index(5).data().toString(),
             QStringLiteral("Ёлка в лесу родилась, ещё зелёная."));
    QVERIFY(h.dialogs.notices.empty());
    // Trusting the letter's labels is a switch of its own, read again at once.
    QVERIFY(!h.w->mnuTrustCharset->isChecked());
    h.w->mnuTrustCharset->trigger();
    QVERIFY(h.st().options.trustCharset);
    QVERIFY(h.w->mnuTrustCharset->isChecked());
    QCOMPARE(h.w->textModel().index(5).data().toString(),
             QStringLiteral("Ёлка в лесу родилась, ещё зелёная."));

    h.read(h.w->mnuNewFile, DataFile("windows.txt"));
    QCOMPARE(h.dialogs.notices.size(), 1u);
    QCOMPARE(h.dialogs.notices[0].kind, engine::NoticeKind::Error);
    QVERIFY(h.dialogs.notices[0].text.ends_with(": не похоже на письмо"_w));
    QCOMPARE(h.w->textModel().rowCount(), 0);
    QCOMPARE(h.w->hexModel().rowCount(), 0);
    QVERIFY(!h.w->Gauge1->isVisible());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

QTEST_MAIN(WindowTest)
// The gauge shows only once the work has gone on for a while: a read that ends at once never
// flashes it (nor lays the views out around its strip), a long one shows how far it got.
void WindowTest::gaugeShowsOnlyForWorkThatIsFelt() {
    struct ShowsSeen : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            shows += event->type() == QEvent::Show;
            return false;
        }
    } seen;
    Harness h;
    QVERIFY(h.start());
    h.w->Gauge1->installEventFilter(&seen);
    h.read(h.w->mnuNewFile, DataFile("koi8.txt"));
    QCOMPARE(seen.shows, 0);
    QVERIFY(!h.w->Gauge1->isVisible());

    QWidget panel;
    auto* bar = new QProgressBar(&panel);
    bar->setVisible(false);
    panel.show();
    recode::Gauge gauge(bar);
    gauge.setMax(1000);
    gauge.setVisible(true);
    gauge.setProgress(100);
    QVERIFY(!bar->isVisible());
    QTest::qWait(static_cast<int>(recode::Gauge::kShowAfterMs) + 20);
    gauge.setProgress(250);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), bar->maximum() / 4);
    gauge.setVisible(false);
    QVERIFY(!bar->isVisible());
}

// A read's new text is looked at from its first line, whichever view was in front: the text
// view, scrolled far down, or the hex view, behind which the text view never saw its rows go.
void WindowTest::aNewReadStartsAtTheTop() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 3000; ++i) file.write("line " + QByteArray::number(i) + "\n");
    file.close();
    Harness h;
    QVERIFY(h.start());
    h.read(h.w->mnuNewFile, path);
    for (bool hexInFront : {false, true}) {
        h.w->ListBox1->setCurrentRow(2500);
        QVERIFY(h.w->ListBox1->topRow() > 0);
        if (hexInFront) {
            h.w->mnuAsHex->trigger();
            h.w->ListBox2->setCurrentRow(1000);
            QVERIFY(h.w->ListBox2->topRow() > 0);
        }
        h.w->mnuRW->trigger();  // read again
        if (hexInFront) {
            QCOMPARE(h.w->ListBox2->topRow(), 0);
            h.w->mnuAsText->trigger();
        }
        QCOMPARE(h.w->ListBox1->topRow(), 0);
    }
}

// Presses Esc where the focus is as soon as the window is busy, as a user would who changed
// their mind: the timer runs when the work lets events through.
class EscWhenBusy : public QObject {
  public:
    EscWhenBusy() {
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (!QApplication::overrideCursor()) return;
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Escape);
            pressed = true;
            poll_.stop();
        });
        poll_.start(1);
    }
    bool pressed = false;

  private:
    QTimer poll_;
};

// Esc while a read, a search or a write runs stops it; the window stays, and tells what was
// stopped. An Esc that waits in the queue while a short read runs goes with it.
void WindowTest::escStopsWorkAndNeverClosesTheWindow() {
    QTemporaryDir dir;
    const QString big = QStringLiteral("/tmp/long.slow");
    Harness h;
    QVERIFY(h.start());
    auto stillUsable = [&] {
        QVERIFY(h.w->isVisible());
        QVERIFY(!h.w->Gauge1->isVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(!h.w->textModel().frozen());
        QVERIFY(h.st().CurrentView != engine::kGauge);
    };
    {
        EscWhenBusy esc;
        h.read(h.w->mnuRW, big);
        QVERIFY(esc.pressed);
    }
    stillUsable();
    QCOMPARE(h.w->messageBar->text(), QStringLiteral("Чтение прервано клавишей Esc: на экране "
                                                     "только начало файла, записать его нельзя"));
    QVERIFY(!h.w->mnuWrite->menuAction()->isEnabled());
    QVERIFY(h.w->textModel().rowCount() > 0);
    QVERIFY(h.w->textModel().rowCount() < 256 * 2500);

    h.w->mnuRW->trigger();  // the whole file
    QVERIFY(h.w->mnuWrite->menuAction()->isEnabled());
    const qint64 lines = h.w->textModel().rowCount();
    h.keyWherever(Qt::Key_F, Qt::ControlModifier);
    h.w->findBar->field()->setText(QStringLiteral("нигде нет"));
    {
        EscWhenBusy esc;
        QTest::keyClick(h.w->findBar->field(), Qt::Key_Return);
        QVERIFY(esc.pressed);
    }
    QCOMPARE(h.w->findBar->findChild<QLabel*>(QStringLiteral("findStatus"))->text(),
             QStringLiteral("Поиск прерван"));
    stillUsable();
    h.keyWherever(Qt::Key_Escape);  // idle: closes the find bar, as before
    QVERIFY(!h.w->findBar->isVisible());

    const QString target = dir.filePath(QStringLiteral("long.slow"));
    h.dialogs.outputAnswers.push_back(Name(target));
    {
        EscWhenBusy esc;
        h.w->mnuWD->trigger();
        QVERIFY(esc.pressed);
    }
    stillUsable();
    QVERIFY(!QFile::exists(target));
    QCOMPARE(h.w->messageBar->text(),
             QStringLiteral("Запись прервана клавишей Esc: файл %1 не создан").arg(target));
    QCOMPARE(h.w->textModel().rowCount(), lines);

    // Esc pressed during a read too short to show the gauge waits in the queue: it goes too.
    QCoreApplication::postEvent(h.w->ListBox1, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape,
                                                             Qt::NoModifier));
    h.read(h.w->mnuNewFile, DataFile("windows.txt"));
    QCOMPARE(h.w->textModel().rowCount(), 3);
    QCoreApplication::processEvents();
    QVERIFY(h.w->isVisible());
    // Idle, Esc in the text view is the exit command, as it always was.
    h.key(Qt::Key_Escape);
    QVERIFY(!h.w->isVisible());
}

// A file read by a relative name is kept by its whole path, and reopens from another folder; a
// file is there once however it was named; a letter reopens as a letter.
void WindowTest::recentFilesAreAbsoluteOnceEachWithTheirUnpacking() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(MailFile("koi8_quoted_printable.eml"), dir.filePath(QStringLiteral("letter.eml"))));
    const QString folder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    Harness h;
    QVERIFY(h.start({QStringLiteral("recode"), QStringLiteral("letter.eml")}));
    h.dialogs.notices.clear();
    h.w->mnuMail->trigger();
    h.read(h.w->mnuNewFile, QStringLiteral("./letter.eml"));
    h.read(h.w->mnuNewFile, dir.filePath(QStringLiteral("letter.eml")));
    h.read(h.w->mnuNewFile, DataFile("windows.txt"));  // no letter: read again unpacked
    h.w->mnuNoUnpack->trigger();
    QVERIFY(QDir::setCurrent(folder));
    QVERIFY(h.w->mnuNoUnpack->isChecked());
    const QList<QAction*> recent = h.w->mnuRecent->actions();
    QCOMPARE(recent.size(), 2);
    QVERIFY2(recent[1]->text().contains(dir.filePath(QStringLiteral("letter.eml")) +
                                        QStringLiteral(" — в коде Windows, Разобрать письмо")),
             qPrintable(recent[1]->text()));
    recent[1]->trigger();
    QVERIFY(h.w->mnuMail->isChecked());
    QCOMPARE(h.w->textModel().index(3).data().toString(),
             QStringLiteral("Subject: Привет из Москвы"));
    QCOMPARE(h.w->mnuRecent->actions().size(), 2);
}

// The repair is offered after each read that shows the damage: after the read that the
// suggestion's button makes, after what that read says, and again after the same read once
// more.
void WindowTest::repairOfferedAfterEveryReadOfDamage() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("РџСЂРёРІРµС‚, РјРёСЂ!\nР’С‚РѕСЂР°СЏ СЃС‚СЂРѕРєР°.\n").toUtf8());
    file.close();
    const QString offer = QStringLiteral("Похоже, текст в коде UTF-8 прочитан как Windows и "
                                         "записан в коде UTF-8.");
    Harness h;
    QVERIFY(h.start());
    recode::MessageBar* bar = h.w->messageBar;
    h.read(h.w->mnuRK, path);
    QVERIFY2(bar->text().startsWith(QStringLiteral("Похоже, этот файл в коде UTF-8")),
             qPrintable(bar->text()));
    bar->buttons()[0]->click();
    QCOMPARE(h.st().options.readCode, engine::Code::Utf8);
    QVERIFY2(bar->text().endsWith(offer), qPrintable(bar->text()));
    QCOMPARE(bar->buttons().last()->text(), QStringLiteral("Исправить текст"));
    h.w->findChild<QAction*>(QStringLiteral("mnuRead_utf8"))->trigger();
    QCOMPARE(bar->text(), offer);
    bar->buttons()[0]->click();
    QCOMPARE(h.w->textModel().index(0).data().toString(), QStringLiteral("Привет, мир!"));
}

// What the bar, the marks and the menu show follows what happened last: a go-to that worked or
// a switch of view takes away the complaint of one that did not; closing the find bar takes
// the match's mark; the view menu's check follows Esc out of the statistics; a write takes away
// what the last one lost, and one that cannot open its file says why.
void WindowTest::noStaleStateAfterGoToFindViewsAndWrites() {
    QTemporaryDir dir;
    const QString path = LinesFile(dir, 1000, {500});
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("\xAB\xBB\r\n");  // « », which a classic write to DOS loses
    }
    Harness h;
    QVERIFY(h.start({QStringLiteral("recode"), path}));
    recode::MessageBar* bar = h.w->messageBar;
    AnswerInputDialog(QStringLiteral("5000"));
    h.keyWherever(Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(bar->text(), QStringLiteral("Нет строки с таким номером"));
    AnswerInputDialog(QStringLiteral("5"));
    h.keyWherever(Qt::Key_G, Qt::ControlModifier);
    QVERIFY(bar->isHidden());
    h.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.w.get()));
    h.key(Qt::Key_F4);
    AnswerInputDialog(QStringLiteral("0xFFFFFF"));
    h.keyWherever(Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(bar->text(), QStringLiteral("Нет такого смещения в файле"));
    h.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.w.get()));
    h.key(Qt::Key_F4);
    QCOMPARE(h.st().CurrentView, engine::kTextView);
    QVERIFY(bar->isHidden());

    h.keyWherever(Qt::Key_F, Qt::ControlModifier);
    h.w->findBar->field()->setText(QStringLiteral("искомое"));
    QTest::keyClick(h.w->findBar->field(), Qt::Key_Return);
    QVERIFY(h.w->ListBox1->match().has_value());
    QTest::keyClick(h.w->findBar->field(), Qt::Key_Escape);
    QVERIFY(!h.w->ListBox1->match().has_value());

    h.key(Qt::Key_F4);
    h.w->mnuStatist->trigger();
    QCOMPARE(h.st().CurrentView, engine::kHelpView);
    h.key(Qt::Key_Escape);
    QCOMPARE(h.st().CurrentView, engine::kTextView);
    QVERIFY(h.w->mnuAsText->isChecked());
    h.key(Qt::Key_F4);
    QCOMPARE(h.st().CurrentView, engine::kHexView);
    h.key(Qt::Key_F4);

    h.dialogs.outputAnswers.push_back(Name(dir.filePath(QStringLiteral("out.dos"))));
    h.w->mnuWD->trigger();
    QVERIFY(!bar->isHidden());
    const QString missing = dir.filePath(QStringLiteral("no/such/folder.dos"));
    h.dialogs.outputAnswers.push_back(Name(missing));
    h.w->mnuWD->trigger();
    QCOMPARE(bar->text(), QStringLiteral("Не удалось записать файл %1: %2")
                              .arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT))));
    QCOMPARE(h.dialogs.notices.back().kind, engine::NoticeKind::Error);
    h.dialogs.outputAnswers.push_back(Name(dir.filePath(QStringLiteral("out.win"))));
    h.w->mnuWW->trigger();
    QVERIFY(bar->isHidden());
}

// A tab is drawn to the next multiple of 8 columns, as the tab command makes it; F4 brings the
// hex view forward at the bytes of the current line, also after a line a classic read cut in
// pieces; the hex view's search takes a text in either case, Ё as Е while that is ticked.
void WindowTest::hexViewFollowsTheTextAndItsSearch() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hex.txt"));
    const QByteArray bytes = Encode(QStringLiteral("первая строка\r\n") +
                                        QStringLiteral("длинная ").repeated(80) +
                                        QStringLiteral("\r\n\tтаб\tконец\r\nЁЖИК в тумане\r\n"),
                                    "windows-1251");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    Harness h;
    QVERIFY(h.start({QStringLiteral("recode"), path}));
    QCOMPARE(h.w->textModel().rowCount(), 6);  // the long line in three pieces
    QCOMPARE(h.w->textModel().index(4).data().toString(),
             QStringLiteral("        таб     конец"));
    h.w->mnuTabs->trigger();
    QCOMPARE(h.w->textModel().index(4).data(Qt::EditRole).toString(),
             QStringLiteral("        таб     конец"));

    auto hexRowOf = [&](const char* text) {
        return static_cast<int>(bytes.indexOf(Encode(QString::fromUtf8(text), "windows-1251")) / 16);
    };
    // Line 2 is the long line's second piece, 251 bytes on.
    const std::pair<int, int> lines[] = {{0, 0}, {2, (15 + 251) / 16}, {5, hexRowOf("ЁЖИК")}};
    for (auto [line, hexRow] : lines) {
        h.w->ListBox1->setCurrentRow(line);
        h.key(Qt::Key_F4);
        QCOMPARE(h.st().CurrentView, engine::kHexView);
        QCOMPARE(h.w->ListBox2->currentRow(), hexRow);
        h.key(Qt::Key_F4);
    }

    h.key(Qt::Key_F4);
    h.w->ListBox2->setCurrentRow(0);
    h.keyWherever(Qt::Key_F, Qt::ControlModifier);
    QLineEdit* field = h.w->findBar->field();
    auto* yo = h.w->findBar->findChild<QCheckBox*>();
    QVERIFY(yo && yo->isEnabled() && yo->isChecked());
    field->setText(QStringLiteral("ежик"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(h.w->ListBox2->currentRow(), hexRowOf("ЁЖИК"));
    QVERIFY(h.w->ListBox2->match().has_value());
    yo->setChecked(false);
    h.w->ListBox2->setCurrentRow(0);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(h.w->findBar->findChild<QLabel*>(QStringLiteral("findStatus"))->text(),
             QStringLiteral("Не найдено"));
    QTest::keyClick(field, Qt::Key_Escape);

    // By the true rules a file that is no text: the bar says so and offers the hex view.
    const QString binary = dir.filePath(QStringLiteral("binary.bin"));
    {
        QFile file(binary);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 5000; ++i) file.putChar(static_cast<char>(i * 7));
    }
    h.key(Qt::Key_F4);
    h.w->mnuExact->trigger();
    h.read(h.w->mnuNewFile, binary);
    recode::MessageBar* bar = h.w->messageBar;
    QVERIFY2(bar->text().startsWith(QStringLiteral("Похоже, это не текст")), qPrintable(bar->text()));
    QCOMPARE(h.st().CurrentView, engine::kTextView);
    bar->buttons()[0]->click();
    QCOMPARE(h.st().CurrentView, engine::kHexView);
    QVERIFY(h.w->mnuAsHex->isChecked());

    // By the true rules the statistics label each byte with the read code's character, and
    // the soft hyphen, which shows as nothing, with a sign.
    auto reportEntry = [&](const char* hex) {
        const QTextDocument* help = h.w->Memo1->document();
        for (int i = kHelpLines; i < help->blockCount(); ++i) {
            const QString line = help->findBlockByNumber(i).text();
            const qsizetype at = line.indexOf(QStringLiteral(" %1 : ").arg(QLatin1String(hex)));
            if (at > 0) return line.mid(at - 1, 4);
        }
        return QString();
    };
    h.read(h.w->mnuRK, DataFile("koi8.txt"));
    QCOMPARE(reportEntry("C1"), QStringLiteral("а C1"));
    h.w->mnuRW->trigger();
    QCOMPARE(reportEntry("C1"), QStringLiteral("Б C1"));
    QCOMPARE(reportEntry("AD"), QStringLiteral("¬ AD"));
}

#include "window_test.moc"
