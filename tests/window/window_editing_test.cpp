// The window as a text is worked on: copy of a selection, the context menu, undo and redo of
// the edits, the questions before work is lost, the status line and the zoom. The real window,
// driven through its actions and keys on the offscreen platform, with the dialogs and the
// questions answered from memory.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <deque>
#include <memory>

#include "find_bar.h"
#include "fm_recode.h"
#include "hex_view_model.h"
#include "memory_ports.h"
#include "questions.h"
#include "row_view.h"
#include "status_line.h"
#include "text_view_model.h"

namespace {

// WINDOW_TEST_DATA has to be defined by the build as a string literal, because QStringLiteral
// accepts nothing else. DataFile adds the '/' itself.
const QString kData = QStringLiteral(WINDOW_TEST_DATA);
QString DataFile(const char* name) {
    return kData + QLatin1Char('/') + QLatin1String(name);
}
// Turns a path into the bytes the file system uses for it. The queued dialog answers and the
// window's InputFileName hold names in this form, so paths go through here before they are queued
// or compared.
std::string Name(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Replaces whatever the file held. The bytes go out untranslated, so "\n" stays a lone LF on any
// platform, and the file is closed on return, ready for the window to read. False means that the
// open failed or fewer bytes were taken than given.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}
// A file that cannot be opened gives an empty array, the same as a file with nothing in it.
QByteArray ReadFile(const QString& path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The answers a user would give, in order; a question with no answer left is counted and
// cancelled.
class AnsweringQuestions : public recode::Questions {
  public:
    // Counted before the queue is looked at, so a question the test did not expect still shows in
    // askedUnwritten although it is answered with Cancel.
    recode::UnwrittenAnswer askAboutUnwritten() override {
        ++askedUnwritten;
        if (unwritten.empty()) return recode::UnwrittenAnswer::Cancel;
        const recode::UnwrittenAnswer a = unwritten.front();
        unwritten.pop_front();
        return a;
    }
    // The name is kept even when no answer is queued; the answer is then "no", which leaves the
    // existing file alone.
    bool askToWriteOver(const QString& name) override {
        askedWriteOver.push_back(name);
        if (writeOver.empty()) return false;
        const bool a = writeOver.front();
        writeOver.pop_front();
        return a;
    }
    // Both queues are used up from the front, so a test pushes its answers in the order the
    // questions will come.
    std::deque<recode::UnwrittenAnswer> unwritten;
    std::deque<bool> writeOver;
    int askedUnwritten = 0;
    QStringList askedWriteOver;
};

struct Harness {
    engine::MemoryDialogs dialogs;
    AnsweringQuestions questions;
    std::unique_ptr<TfmRecode> w;
    QString settingsFile;

    // Settings, questions and arguments are all handed over before show(), so they are in place
    // when the window starts up. With realQuestions the window keeps its own message boxes. False
    // means the window did not become active in time; callers wrap the call in QVERIFY because the
    // keys and clicks that follow need an active window.
    bool start(engine::Rules rules = engine::Rules::Classic, bool realQuestions = false) {
        w = std::make_unique<TfmRecode>(&dialogs);
        if (!settingsFile.isEmpty())
            w->keepSettingsIn(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));
        if (!realQuestions) w->setQuestions(&questions);
        w->setArguments({QStringLiteral("perekod")});
        // The rules asked for win over rules kept in the settings file: a plain start() ends in
        // the classic rules even if the last run kept the true ones.
        if (rules != w->state().options.rules) w->setRules(rules);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get())) return false;
        QCoreApplication::processEvents();
        return true;
    }
    engine::ViewerState& st() { return w->state(); }
    // The answer is queued first because trigger() runs the command before it returns, and the
    // file dialog takes its name from the queue during that call. On return the new text can be
    // checked at once.
    void read(QAction* item, const QString& path) {
        dialogs.inputAnswers.push_back(Name(path));
        item->trigger();
    }
    // Takes the edit role, where a tab is still a tab; the display role gives the line as drawn,
    // with tabs widened to blanks.
    QStringList lines() {
        QStringList out;
        for (int i = 0; i < w->textModel().rowCount(); ++i)
            out.push_back(w->textModel().index(i).data(Qt::EditRole).toString());
        return out;
    }
    // Sends the key straight to the text view, whether or not it has the focus.
    void keyInList(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(w->ListBox1, static_cast<Qt::Key>(key), modifiers);
    }
    // Clicks the middle of the row unless x is given; an x of 0 or more replaces only the
    // horizontal place, in viewport coordinates. The event goes to the viewport, since that is the
    // widget which gets the mouse in a scrolling view.
    void click(recode::RowView* list, int row, Qt::KeyboardModifiers modifiers = {},
               int x = -1) {
        QPoint at = list->rowRect(row).center();
        if (x >= 0) at.setX(x);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at);
    }
    // The fields by index, as the tests use them: 0 the cursor's place, 1 the number of lines, 2
    // the code and rules, 3 the line ends, 4 the mark of unwritten changes.
    QStringList status() { return w->statusLine->fields(); }
};

// What an undo must bring back: the lines, their selection, the changed mark.
struct Snapshot {
    QStringList lines;
    // Ranges are first and last row, both included: {1, 1} is the second line alone, {0, 1} the
    // first two.
    std::vector<recode::RowView::Range> selection;
    bool changed = false;
    static Snapshot of(Harness& h) {
        return {h.lines(), h.w->ListBox1->selectedRanges(), h.st().TextChanged};
    }
};

}  // namespace

// QtTest runs the private slots in the order declared, initTestCase before the rest, and a slot
// with a _data partner once for each row of it. A test makes its own Harness, so no window state
// passes from one to the next; the clipboard, though, is shared by the whole process.
class WindowEditingTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // Tests close their window and go on, so closing the last one must not ask the application
        // to quit. Test mode points QStandardPaths at separate locations instead of the user's
        // own.
        QApplication::setQuitOnLastWindowClosed(false);
        QStandardPaths::setTestModeEnabled(true);
    }
    void copiesTheSelectionOfTheTextAndHexViews();
    void contextMenuOnBothViews();
    void undoAndRedoEveryEdit_data();
    void undoAndRedoEveryEdit();
    void aReadForgetsTheEditsOfTheTextBefore();
    void trueRulesAskBeforeUnwrittenChangesAreLost_data();
    void trueRulesAskBeforeUnwrittenChangesAreLost();
    void theQuestionHasItsThreeButtons();
    void trueRulesAskBeforeWritingOverAnotherFile();
    void classicStartKeepsItsReminderAndHasNoStatusLine();
    void statusLineTellsWhereTheCursorIsAndWhatWasRead();
    void zoomIsKeptForTheNextRun();
};

void WindowEditingTest::copiesTheSelectionOfTheTextAndHexViews() {
    Harness h;
    QVERIFY(h.start());
    h.read(h.w->mnuRW, DataFile("windows.txt"));
    QClipboard* clipboard = QApplication::clipboard();
    // Click the first line, Shift+click the third: all three, in order, one line end between.
    h.click(h.w->ListBox1, 0);
    // Extends the selection from the row clicked just before, so the order of these two clicks
    // matters.
    h.click(h.w->ListBox1, 2, Qt::ShiftModifier);
    h.keyInList(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("Первая строка\nВторая\nТретья"));
    // Lines apart (Ctrl+click), by Ctrl+Insert: still in the order of the text.
    clipboard->clear();
    h.click(h.w->ListBox1, 2);
    // The rows are picked as 2, then 0, while the text expected below has row 0 first: the order
    // of clicking must not reach the clipboard.
    h.click(h.w->ListBox1, 0, Qt::ControlModifier);
    h.keyInList(Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("Первая строка\nТретья"));
    // Ctrl+A, then Ctrl+C: everything. A tab is copied as the tab it is.
    h.w->readFile(DataFile("tabs.txt"));
    h.keyInList(Qt::Key_A, Qt::ControlModifier);
    h.keyInList(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("a\tb\nplain"));
    // The classic hex view: one row, as shown.
    h.w->readFile(DataFile("koi8.txt"), engine::ReadCode::Koi8);
    QTest::keyClick(h.w->ListBox1, Qt::Key_F4);
    QCOMPARE(h.st().CurrentView, engine::kHexView);
    recode::RowView* hex = h.w->ListBox2;
    // The clicks below need rows 0 and 1 to exist.
    QVERIFY(hex->rowCount() >= 2);
    h.click(hex, 0);
    h.click(hex, 1, Qt::ShiftModifier);
    QTest::keyClick(hex, Qt::Key_C, Qt::ControlModifier);
    // The classic hex view holds one selected row at a time: the Shift+click moves the selection
    // to row 1 instead of extending it from row 0.
    QCOMPARE(clipboard->text(), h.w->hexModel().index(1).data().toString());
    // By the true rules its selected rows, as the text view's lines.
    h.w->mnuExact->trigger();
    // Switching the rules must leave the hex view in front; the clicks below rely on it.
    QCOMPARE(h.st().CurrentView, engine::kHexView);
    h.click(hex, 0);
    h.click(hex, 1, Qt::ShiftModifier);
    QTest::keyClick(hex, Qt::Key_C, Qt::ControlModifier);
    // The rows are joined by a single "\n", with none after the last.
    QCOMPARE(clipboard->text(), h.w->hexModel().index(0).data().toString() + QLatin1Char('\n') +
                                    h.w->hexModel().index(1).data().toString());
    QTest::keyClick(hex, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(hex->selectedCount(), hex->rowCount());
}

void WindowEditingTest::contextMenuOnBothViews() {
    Harness h;
    QVERIFY(h.start());
    h.read(h.w->mnuRW, DataFile("windows.txt"));
    // Compares object names, not captions, and leaves separators out, so the order of the commands
    // is what is checked.
    auto items = [](QMenu* menu) {
        QStringList names;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) names.push_back(a->objectName());
        return names;
    };
    // The test owns the menus it is given. They are declared after h and so are destroyed before
    // the window, which rules out a second delete should the window be their parent.
    std::unique_ptr<QMenu> text(h.w->contextMenu(engine::kTextView));
    QCOMPARE(items(text.get()),
             QStringList({"ctxCopy", "ctxSelectAll", "ctxFind", "ctxGoTo", "ctxCut"}));
    std::unique_ptr<QMenu> hex(h.w->contextMenu(engine::kHexView));
    QCOMPARE(items(hex.get()), QStringList({"ctxCopy", "ctxSelectAll", "ctxFind", "ctxGoTo"}));
    // Nothing selected: nothing to cut.
    QVERIFY(!text->findChild<QAction*>(QStringLiteral("ctxCut"))->isEnabled());
    text->findChild<QAction*>(QStringLiteral("ctxSelectAll"))->trigger();
    // windows.txt has three lines, so all of them are selected.
    QCOMPARE(h.w->ListBox1->selectedCount(), 3);
    text.reset(h.w->contextMenu(engine::kTextView));
    text->findChild<QAction*>(QStringLiteral("ctxCopy"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Первая строка\nВторая\nТретья"));
    // Selects "Вторая" alone. A new menu is asked for after this, because the one in hand was made
    // for an earlier selection.
    h.w->ListBox1->setSelectedRanges({{1, 1}});
    text.reset(h.w->contextMenu(engine::kTextView));
    text->findChild<QAction*>(QStringLiteral("ctxCut"))->trigger();
    QCOMPARE(h.lines(), QStringList({"Первая строка", "Третья"}));
    text.reset(h.w->contextMenu(engine::kTextView));
    text->findChild<QAction*>(QStringLiteral("ctxFind"))->trigger();
    QVERIFY(h.w->findBar->isVisible());
}

// Four edits under two rule sets give eight rows, named like "cut, classic". The rules travel as
// int and are cast back in the test.
void WindowEditingTest::undoAndRedoEveryEdit_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("rules");
    for (const char* edit : {"cut", "tabs", "latin", "blanking"}) {
        QTest::newRow(QByteArray(edit).append(", classic").constData())
            << QString::fromLatin1(edit) << static_cast<int>(engine::Rules::Classic);
        QTest::newRow(QByteArray(edit).append(", true").constData())
            << QString::fromLatin1(edit) << static_cast<int>(engine::Rules::True);
    }
}

// Each edit, then Ctrl+Z brings back the lines, their selection and the changed mark as they
// were, and Ctrl+Y (Ctrl+Shift+Z, the menu items) does the edit again.
void WindowEditingTest::undoAndRedoEveryEdit() {
    QFETCH(QString, edit);
    QFETCH(int, rules);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    QVERIFY(h.start(static_cast<engine::Rules>(rules)));
    // A window that has read nothing has nothing to undo.
    QVERIFY(!h.w->mnuUndo->isEnabled());
    const QString file = dir.filePath(QStringLiteral("edited.txt"));
    if (edit == QLatin1String("cut")) {
        h.read(h.w->mnuRW, DataFile("windows.txt"));
        // Two lines with one between them: the cut leaves only "Вторая", and the undo has to put
        // lines back in two separate places.
        h.w->ListBox1->setSelectedRanges({{0, 0}, {2, 2}});
    } else if (edit == QLatin1String("tabs")) {
        // Tabs run to the next multiple of 8 columns. "third" ends at column 5 and gets 3 blanks,
        // "and" then ends at 11 and gets 5. The selection is on "fourth", which has no tab, so it
        // must survive although its own line does not change.
        QVERIFY(WriteFile(file, "one\n\tsecond\nthird\tand\tmore\nfourth\n"));
        h.read(h.w->mnuRW, file);
        h.w->ListBox1->setSelectedRanges({{3, 3}});
    } else if (edit == QLatin1String("latin")) {
        // Read through the Latin item, because mnuBackToLatin is disabled after a read in the
        // Windows code and triggering a disabled action does nothing.
        QVERIFY(WriteFile(file, "Privet, mir\nVtoraja stroka\nTret'ja\n"));
        h.read(h.w->mnuRL, file);
        h.w->ListBox1->setSelectedRanges({{0, 1}});
    } else {
        // With 72 letters in front, "TAIL1234" stands at positions 73 to 80 and the "5" at 81.
        // "short" and the last line, exactly 72 long, end before position 73.
        const QByteArray long72(72, 'x');
        QVERIFY(WriteFile(file, "short\n" + long72 + "TAIL12345\n" + long72 + "\n"));
        h.read(h.w->mnuRW, file);
        h.w->ListBox1->setSelectedRanges({{1, 1}});
    }
    // Taken after the selection is set and before the edit, since the undo has to bring back that
    // very selection.
    const Snapshot before = Snapshot::of(h);
    if (edit == QLatin1String("cut")) h.w->mnuCutSelected->trigger();
    if (edit == QLatin1String("tabs")) h.w->mnuTabs->trigger();
    if (edit == QLatin1String("latin")) h.w->mnuBackToLatin->trigger();
    if (edit == QLatin1String("blanking")) h.w->mnuClearCol->trigger();
    const Snapshot after = Snapshot::of(h);
    // Without a real change here, the comparisons with before further down would pass even if undo
    // did nothing.
    QVERIFY(after.lines != before.lines);
    QVERIFY(h.w->mnuUndo->isEnabled());
    QVERIFY(!h.w->mnuRedo->isEnabled());

    h.keyInList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.lines(), before.lines);
    QCOMPARE(h.w->ListBox1->selectedRanges(), before.selection);
    QCOMPARE(h.st().TextChanged, before.changed);
    QVERIFY(h.w->mnuRedo->isEnabled());
    // Holds for all four edits: blanking is a checked item that the undo must uncheck, and the
    // other three never check it.
    QCOMPARE(h.w->mnuClearCol->isChecked(), false);

    h.keyInList(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(h.lines(), after.lines);
    QCOMPARE(h.st().TextChanged, after.changed);
    // For blanking, the selection after the redo is left out of the comparison.
    if (edit != QLatin1String("blanking"))
        QCOMPARE(h.w->ListBox1->selectedRanges(), after.selection);

    h.w->mnuUndo->trigger();
    QCOMPARE(h.lines(), before.lines);
    // The second way to redo, tried after an undo through the menu item.
    h.keyInList(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(h.lines(), after.lines);
    // The redo also checks the blanking item again, so the menu agrees with the lines on view.
    QCOMPARE(h.w->mnuClearCol->isChecked(), edit == QLatin1String("blanking"));
    // Nothing further back: a second undo after the first changes nothing.
    h.w->mnuUndo->trigger();
    // The history holds one step, so the item is already disabled here and this trigger has no
    // effect.
    h.w->mnuUndo->trigger();
    QCOMPARE(h.lines(), before.lines);
    QVERIFY(!h.w->mnuUndo->isEnabled());
}

// An edit keeps only the lines it changed, and a read of another text starts a new history.
void WindowEditingTest::aReadForgetsTheEditsOfTheTextBefore() {
    Harness h;
    QVERIFY(h.start());
    h.read(h.w->mnuRW, DataFile("windows.txt"));
    h.w->ListBox1->setSelectedRanges({{1, 1}});
    h.w->mnuCutSelected->trigger();
    // After the first cut "Первая строка" and "Третья" remain, so row 0 is now cut from two lines,
    // not three.
    h.w->ListBox1->setSelectedRanges({{0, 0}});
    h.w->mnuCutSelected->trigger();
    QCOMPARE(h.lines(), QStringList({"Третья"}));
    // Two steps back, one at a time.
    h.keyInList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.lines(), QStringList({"Первая строка", "Третья"}));
    h.keyInList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.lines(), QStringList({"Первая строка", "Вторая", "Третья"}));
    // A new edit after an undo: what was undone cannot come back.
    h.w->ListBox1->setSelectedRanges({{2, 2}});
    h.w->mnuCutSelected->trigger();
    // The second cut of "Первая строка" was still waiting to be redone; the new cut drops it.
    QVERIFY(!h.w->mnuRedo->isEnabled());
    // A write: the text as written is where the mark of unwritten changes is off, and only there.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Queued before the write item is triggered, which asks for its output name during the call.
    h.dialogs.outputAnswers.push_back(Name(dir.filePath(QStringLiteral("out.txt"))));
    h.w->mnuWW->trigger();
    QVERIFY(!h.st().TextChanged);
    // Steps away from the text as written, so the mark comes on although the file has not changed;
    // Ctrl+Y returns to the written text and the mark goes off again.
    h.keyInList(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(h.st().TextChanged);
    h.keyInList(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!h.st().TextChanged);
    h.w->readFile(DataFile("tabs.txt"));
    QVERIFY(!h.w->mnuUndo->isEnabled());
    // With the history gone the key must leave the new text as it is, not bring lines of
    // windows.txt into it.
    h.keyInList(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(h.lines(), QStringList({"a\tb", "plain"}));
}

void WindowEditingTest::trueRulesAskBeforeUnwrittenChangesAreLost_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    using A = recode::UnwrittenAnswer;
    // Six ways to lose the edit with three answers each, 18 rows. The test picks its branch by
    // comparing these strings, so a new way needs a branch there too; without one no question is
    // asked and the count of 1 fails.
    for (const char* how : {"reread", "new file", "recent", "exit", "close box", "esc"})
        for (A a : {A::Cancel, A::DontWrite, A::Write}) {
            const char* name = a == A::Cancel ? "cancel" : a == A::DontWrite ? "don't write" : "write";
            QTest::newRow(QByteArray(how).append(", ").append(name).constData())
                << QString::fromLatin1(how) << static_cast<int>(a);
        }
}

void WindowEditingTest::trueRulesAskBeforeUnwrittenChangesAreLost() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    const auto a = static_cast<recode::UnwrittenAnswer>(answer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    QVERIFY(h.start(engine::Rules::True));
    h.read(h.w->mnuRW, DataFile("windows.txt"));
    h.w->ListBox1->setSelectedRanges({{1, 1}});
    h.w->mnuCutSelected->trigger();
    QVERIFY(h.st().TextChanged);
    // "Первая строка" and "Третья": what Cancel must leave on view, and what Write must put in the
    // file.
    const QStringList edited = h.lines();
    h.questions.unwritten.push_back(a);
    const QString written = dir.filePath(QStringLiteral("written.txt"));
    // Only the Write answer leads to an output dialog, so only then is a name queued for it.
    if (a == recode::UnwrittenAnswer::Write) h.dialogs.outputAnswers.push_back(Name(written));
    // These three ways close the window; the other three go on to a read, and the checks at the
    // end differ accordingly.
    const bool exits = how == QLatin1String("exit") || how == QLatin1String("close box") ||
                       how == QLatin1String("esc");
    // Reads the same file as Koi-8. Triggering the item moves the check mark away from mnuRW, so a
    // Cancel has to move it back, which is checked below.
    if (how == QLatin1String("reread")) h.w->mnuRK->trigger();
    if (how == QLatin1String("new file")) {
        h.dialogs.inputAnswers.push_back(Name(DataFile("tabs.txt")));
        h.w->mnuNewFile->trigger();
    }
    // This row calls readFile directly and does not go through the menu of recent files.
    if (how == QLatin1String("recent")) h.w->readFile(DataFile("tabs.txt"));
    if (how == QLatin1String("exit")) h.w->mnuFinish->trigger();
    if (how == QLatin1String("close box")) h.w->close();
    if (how == QLatin1String("esc")) h.keyInList(Qt::Key_Escape);
    // A second question would find the queue empty and be answered with Cancel, so the count has
    // to be exact.
    QCOMPARE(h.questions.askedUnwritten, 1);
    if (a == recode::UnwrittenAnswer::Write) {
        // Written in the checked code first, with the checked line ends.
        auto windows = QStringEncoder("windows-1251");
        // The last line gets its CR LF too. The type is spelled out because encode() returns a
        // deferred result, which is turned into bytes by this conversion.
        const QByteArray expected = windows.encode(QStringLiteral("Первая строка\r\nТретья\r\n"));
        QCOMPARE(ReadFile(written), expected);
    }
    if (a == recode::UnwrittenAnswer::Cancel) {
        // Nothing happened: the edited text is on view, still unwritten.
        QCOMPARE(h.lines(), edited);
        QVERIFY(h.st().TextChanged);
        QVERIFY(h.w->isVisible());
        QVERIFY(h.w->mnuRW->isChecked());
        // The name of the file that was about to be read must not have been taken over.
        QCOMPARE(h.st().InputFileName, Name(DataFile("windows.txt")));
        return;
    }
    // Both "don't write" and "write" let the exit go through.
    if (exits) {
        QVERIFY(!h.w->isVisible());
        return;
    }
    QVERIFY(h.w->isVisible());
    QVERIFY(!h.st().TextChanged);
    // What is on view comes from the new read: tabs.txt, or all three lines of windows.txt read as
    // Koi-8.
    QVERIFY(h.lines() != edited);
    // Asked once: the read that follows does not ask again.
    QCOMPARE(h.questions.askedUnwritten, 1);
}

// The question as a message box: its three buttons, "Не записывать" lets the read go on.
void WindowEditingTest::theQuestionHasItsThreeButtons() {
    Harness h;
    // The second argument leaves the window its own questions, so a real message box comes up.
    QVERIFY(h.start(engine::Rules::True, true));
    h.read(h.w->mnuRW, DataFile("windows.txt"));
    h.w->ListBox1->setSelectedRanges({{0, 0}});
    h.w->mnuCutSelected->trigger();
    QStringList buttons;
    QTimer poll;
    // The box runs its own event loop inside the trigger() below, so no later statement of the
    // test can answer it; this timer fires within that loop. Until the box is up, a tick finds no
    // modal widget and waits for the next one.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // Stopped before the click, so that no later tick finds the box again and adds its buttons
        // a second time.
        poll.stop();
        for (QAbstractButton* b : box->buttons()) buttons.push_back(b->text());
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Не записывать")) b->click();
    });
    poll.start(10);
    // Returns only after the timer has answered the box and the read has gone on.
    h.w->mnuRW->trigger();
    // The order of a message box's buttons depends on the platform's style, so the captions are
    // compared sorted.
    buttons.sort();
    QCOMPARE(buttons, QStringList({"Записать", "Не записывать", "Отмена"}));
    // The read went on: the line that was cut is back.
    QCOMPARE(h.lines().size(), 3);
    QVERIFY(!h.st().TextChanged);
}

void WindowEditingTest::trueRulesAskBeforeWritingOverAnotherFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString read = dir.filePath(QStringLiteral("read.txt"));
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    // Works on a copy, because the test later writes over the very file it has read.
    QVERIFY(QFile::copy(DataFile("windows.txt"), read));
    QVERIFY(WriteFile(other, "kept\n"));
    for (engine::Rules rules : {engine::Rules::True, engine::Rules::Classic}) {
        const QByteArray rulesName = rules == engine::Rules::True ? "true rules" : "classic rules";
        // Both rule sets run within one test function, so the log has to tell which of them a
        // failure belongs to.
        qInfo("%s", rulesName.constData());
        // The pass before this one has written over the file; each pass starts from the same
        // contents.
        QVERIFY(WriteFile(other, "kept\n"));
        Harness h;
        QVERIFY(h.start(rules));
        h.read(h.w->mnuRW, read);
        // Another file that is there: asked; "no" keeps it as it was.
        h.questions.writeOver.push_back(false);
        h.dialogs.outputAnswers.push_back(Name(other));
        h.w->mnuWD->trigger();
        if (rules == engine::Rules::Classic) {
            // The classic rules write over it in silence.
            QVERIFY(h.questions.askedWriteOver.isEmpty());
            QVERIFY(ReadFile(other) != "kept\n");
            continue;
        }
        // Asked once, with the full path of the file in danger.
        QCOMPARE(h.questions.askedWriteOver, QStringList({other}));
        QCOMPARE(ReadFile(other), QByteArray("kept\n"));
        // "Yes": written.
        h.questions.writeOver.push_back(true);
        h.dialogs.outputAnswers.push_back(Name(other));
        h.w->mnuWD->trigger();
        // The list keeps growing over the whole pass: one entry for "no", one for "yes". It must
        // still be 2 after the two writes that need no question.
        QCOMPARE(h.questions.askedWriteOver.size(), 2);
        QVERIFY(ReadFile(other) != "kept\n");
        // The file read, and a new name: not asked.
        h.dialogs.outputAnswers.push_back(Name(read));
        h.w->mnuWW->trigger();
        h.dialogs.outputAnswers.push_back(Name(dir.filePath(QStringLiteral("new.txt"))));
        h.w->mnuWW->trigger();
        QCOMPARE(h.questions.askedWriteOver.size(), 2);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("new.txt"))));
    }
}

// The classic start is the window as it always was: no status line, and the exit with unwritten
// changes reminds once, with no question.
void WindowEditingTest::classicStartKeepsItsReminderAndHasNoStatusLine() {
    Harness h;
    QVERIFY(h.start());
    QVERIFY(!h.w->statusLine->isVisible());
    h.read(h.w->mnuRW, DataFile("windows.txt"));
    QVERIFY(!h.w->statusLine->isVisible());
    h.w->ListBox1->setSelectedRanges({{0, 0}});
    h.w->mnuCutSelected->trigger();
    // A read again throws the edit away without a word.
    h.w->mnuRW->trigger();
    // All three lines are back and no question was asked.
    QCOMPARE(h.lines().size(), 3);
    h.w->ListBox1->setSelectedRanges({{0, 0}});
    h.w->mnuCutSelected->trigger();
    h.w->mnuFinish->trigger();
    // The first exit only shows the warning and keeps the window open; the second one below closes
    // it.
    QVERIFY(h.w->isVisible());
    QCOMPARE(h.questions.askedUnwritten, 0);
    // The warning goes through the dialogs, not through the questions, whose counter stays at 0.
    QCOMPARE(h.dialogs.notices.size(), 1u);
    QCOMPARE(h.dialogs.notices[0].kind, engine::NoticeKind::Warning);
    h.w->mnuFinish->trigger();
    QVERIFY(!h.w->isVisible());
    // Switched to the true rules, the line appears; back, it goes.
    Harness t;
    QVERIFY(t.start());
    t.w->mnuExact->trigger();
    QVERIFY(t.w->statusLine->isVisible());
    t.w->mnuExact->trigger();
    QVERIFY(!t.w->statusLine->isVisible());
}

void WindowEditingTest::statusLineTellsWhereTheCursorIsAndWhatWasRead() {
    Harness h;
    QVERIFY(h.start(engine::Rules::True));
    QVERIFY(h.w->statusLine->isVisible());
    h.read(h.w->mnuRK, DataFile("koi8.txt"));
    // Taken from the model, so the counts below follow the file's real number of lines.
    const int lines = h.w->textModel().rowCount();
    QStringList f = h.status();
    QCOMPARE(f[1], QStringLiteral("строк: %1").arg(lines));
    QCOMPARE(f[2], QStringLiteral("Koi-8, все знаки"));
    QCOMPARE(f[3], QStringLiteral("концы строк CR LF"));
    QCOMPARE(f[4], QString());
    // A click on the first line, after its fourth character: line 1, column 5.
    recode::RowView* list = h.w->ListBox1;
    const QString second = h.w->textModel().index(0).data().toString();
    const QFontMetrics metrics(list->font());
    // Adds the width of the first four characters and half of the fifth to the row's left edge. In
    // "Привет, мир" the click lands in the middle of the "е", the fifth character, hence column 5.
    const int x = list->rowRect(1).x() + 3 + metrics.horizontalAdvance(second.left(4)) +
                  metrics.horizontalAdvance(second.mid(4, 1)) / 2;
    h.click(list, 0, {}, x);
    QCOMPARE(h.status()[0], QStringLiteral("Строка 1, колонка 5"));
    h.keyInList(Qt::Key_Down);
    // Down moves one line and keeps the column.
    QCOMPARE(h.status()[0], QStringLiteral("Строка 2, колонка 5"));
    h.keyInList(Qt::Key_Home);
    // Home goes to the first line. Only the line is checked here, not the column.
    QVERIFY(h.status()[0].startsWith(QStringLiteral("Строка 1,")));
    // An edit marks the text unwritten; the line ends follow the menu.
    h.w->ListBox1->setSelectedRanges({{0, 0}});
    h.w->mnuCutSelected->trigger();
    QCOMPARE(h.status()[4], QStringLiteral("не записано"));
    QCOMPARE(h.status()[1], QStringLiteral("строк: %1").arg(lines - 1));
    h.w->mnuUnixLines->trigger();
    // The field changes with the menu item alone; no new read is needed.
    QCOMPARE(h.status()[3], QStringLiteral("концы строк LF"));
    // The hex view tells the offset of its current row.
    QTest::keyClick(h.w->ListBox1, Qt::Key_F4);
    h.click(h.w->ListBox2, 1);
    // A hex row holds 16 bytes, so row 1 starts at offset 16, shown in hex as 000010.
    QCOMPARE(h.status()[0], QStringLiteral("Смещение 000010"));
}

void WindowEditingTest::zoomIsKeptForTheNextRun() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Harness h;
    // Set before start(), which is where the window is given its settings.
    h.settingsFile = dir.filePath(QStringLiteral("perekod.conf"));
    QVERIFY(h.start());
    h.read(h.w->mnuRW, DataFile("windows.txt"));
    // The sizes without zoom, kept for both windows: the later checks add the zoom steps to them.
    const qreal text = h.w->ListBox1->font().pointSizeF();
    const qreal hex = h.w->ListBox2->font().pointSizeF();
    h.keyInList(Qt::Key_Plus, Qt::ControlModifier);
    // The "=" key enlarges as "+" does, so these two keys make two steps, and a step is one point
    // in both views.
    h.keyInList(Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(h.w->zoom(), 2);
    QCOMPARE(h.w->ListBox1->font().pointSizeF(), text + 2);
    QCOMPARE(h.w->ListBox2->font().pointSizeF(), hex + 2);
    h.keyInList(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(h.w->zoom(), 1);
    // Ctrl with the wheel, turned away from the user, makes it larger.
    QWidget* viewport = h.w->ListBox1->viewport();
    const QPointF at(viewport->rect().center());
    // An angle of 120 is one notch of a common wheel, and so one step of zoom. The event is sent
    // to the viewport and handled before sendEvent returns.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QCOMPARE(h.w->zoom(), 2);
    h.w->close();
    // Destroys the window together with the QSettings it was given, so the choices are in the file
    // before the next window opens it.
    h.w.reset();

    Harness next;
    next.settingsFile = h.settingsFile;
    QVERIFY(next.start());
    // The zoom is back right after the start, before any file is read.
    QCOMPARE(next.w->zoom(), 2);
    QCOMPARE(next.w->ListBox2->font().pointSizeF(), hex + 2);
    next.read(next.w->mnuRW, DataFile("windows.txt"));
    next.keyInList(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(next.w->zoom(), 0);
    // Ctrl+0 returns to the size the first window had before it was zoomed, not to the size this
    // one started with.
    QCOMPARE(next.w->ListBox1->font().pointSizeF(), text);
}

// Supplies main() with a QApplication made before the tests run. The .moc include after it is
// needed because a class with Q_OBJECT is defined in this .cpp itself.
QTEST_MAIN(WindowEditingTest)
#include "window_editing_test.moc"
