// The dialog kit: the notice box, the file selection dialog and its small helpers.
// Modal dialogs are answered from inside their own event loop: a zero-interval timer, started
// before the dialog opens, finds it as QApplication::activeModalWidget() and acts on it.

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "dialogs/dialog_kit.h"
#include "dialogs/notice_dialog.h"
#include "dialogs/path_label.h"
#include "dialogs/screen_placement.h"
#include "dialogs/select_dir_dlg.h"

using dialogs::TNoticeDialog;
using dialogs::TSelectDirDlg;

namespace {

// Runs open(), which shows a modal Dialog, and action on that dialog once it is shown. A dialog
// that the action leaves open is closed, so a broken close never hangs the test. Returns
// whether the dialog was shown and the action closed it.
template <class Dialog>
bool AnswerModal(const std::function<void()>& open, const std::function<void(Dialog*)>& action) {
    // seen says that a dialog of the right type came up, closed that the action itself ended it.
    // They are kept apart so that the forced close below does not count as a success.
    bool seen = false;
    bool closed = false;
    QTimer poll;
    // A zero interval fires each time the event loop has nothing else to do. No loop runs before
    // open(), so the first timeout comes from the loop of the modal dialog.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // Until the dialog is up there is no modal widget of this type, and the timer just tries
        // again. The cast also passes over a modal dialog of another class.
        if (!dialog || seen) return;
        seen = true;
        // Stopped before the action, because the action may run an event loop of its own, as when
        // a notice opens over the file dialog, and this timer must not fire in it.
        poll.stop();
        // A QVERIFY or QCOMPARE that fails in the action leaves only the action. Control comes
        // back here, so the dialog is still closed and the test can end.
        action(dialog);
        // Read before the forced close. The dialog must still exist at this point, which holds
        // while open() has not returned.
        closed = !dialog->isVisible();
        if (!closed) dialog->done(QDialog::Rejected);
    });
    // Must come before open(), which does not return until the dialog is closed.
    poll.start();
    open();
    return seen && closed;
}

// Inspects the notice for text and kind, then closes it.
void InspectNotice(const QString& text, int kind,
                   const std::function<void(TNoticeDialog*)>& check) {
    // The result is dropped: check only looks at the box, so it is AnswerModal that closes it and
    // the answer would be false.
    AnswerModal<TNoticeDialog>([&] { dialogs::ShowNotice(text, kind); },
                               [&](TNoticeDialog* box) { check(box); });
}

// The point is in the coordinates of the list's viewport. Without such an item it is (-1, -1),
// outside the viewport, so a click there hits nothing. If several items have the text, the first
// one counts.
QPoint CenterOf(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) return {-1, -1};
    return list->visualItemRect(found.first()).center();
}

// The click goes to the viewport, not to the list: item views take their mouse events there, and
// CenterOf measures from its corner.
void ClickItem(QListWidget* list, const QString& text) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CenterOf(list, text));
}

// As a mouse does it: a click, then the double-click event of the second press.
void DoubleClickItem(QListWidget* list, const QString& text) {
    // The point is found once, so the second press falls in the same place even if the first click
    // has changed the list.
    const QPoint at = CenterOf(list, text);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// In row order, so a comparison with a fixed list checks the sorting as well as the contents.
QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// The names of the controls that Tab visits, in order.
QStringList TabOrder(QWidget* dialog) {
    QStringList names;
    // The focus chain is a ring through the dialog itself, so the walk starts behind the dialog
    // and ends when it is back there.
    for (QWidget* w = dialog->nextInFocusChain(); w != dialog; w = w->nextInFocusChain()) {
        // Hidden controls are left out because Tab passes them over. Widgets without a name are
        // left out as well, so a control needs an object name to appear in the expected orders.
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && !w->objectName().isEmpty())
            names << w->objectName();
    }
    return names;
}

// Each value is one way of acting on the open file dialog, played by the switch in
// selectResults(). A new value needs a case there. The values with two steps first change the
// dialog's state and then finish it.
enum class Answer {
    Ok,
    EnterKey,
    Cancel,
    Escape,
    CloseBox,
    DoubleClickFile,
    ClickFileThenOk,
    TypeNameThenEnter,
    TypeFolderThenEnter,
    TypeDirectoryThenOk,
    EnterSubThenOk,
    EnterSubThenDoubleClickFile,
};

}  // namespace

// Lets the enum be a column of test data. It must stand at global scope, outside the unnamed
// namespace, and before the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(Answer)

class DialogsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir fixture_;    // ten.txt, readonly.txt, notes.dat, .hidden, sub/inner.txt, .git/
    // Apart from the fixture, so that a result read from the current directory instead of the
    // browsed one shows as wrong.
    QTemporaryDir elsewhere_;  // the current directory of the tests
    // Stands in for the user's home through the HOME variable, so that tests of "~" and of an
    // empty start name do not depend on who runs them.
    QTemporaryDir home_;
    // The cleaned path of fixture_, without a slash at the end; tests put "/" and a name after it.
    // It is empty until initTestCase() has run.
    QString dir_;

    // A name may lead into a folder, which must exist already. A failed check ends this function
    // alone, but the failure is recorded for the test that called it.
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(dir_ + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

  private slots:
    void initTestCase() {
        // A notice of kind 4 has no caption of its own and shows this name, which the caption test
        // expects.
        QApplication::setApplicationDisplayName("Recode under test");
        QVERIFY(fixture_.isValid() && elsewhere_.isValid() && home_.isValid());
        dir_ = QDir::cleanPath(fixture_.path());
        // The folders come first, because opening a file for writing does not make the folder it
        // lies in. .git is there to be left out of the lists.
        QVERIFY(QDir(dir_).mkpath("sub") && QDir(dir_).mkpath(".git"));
        WriteFile("ten.txt", "0123456789");
        WriteFile("readonly.txt", "abcdefghij");
        WriteFile("notes.dat", "xyz");
        WriteFile(".hidden", "h");
        WriteFile("sub/inner.txt", "inner");
        // Done after the writing, which it would otherwise forbid. The file has ten bytes like
        // ten.txt, so the two must give the same size line.
        QVERIFY(QFile::setPermissions(dir_ + "/readonly.txt", QFile::ReadOwner | QFile::ReadGroup));
        // Qt takes the home directory from HOME, so this must be set before a dialog asks for it.
        // encodeName gives the path in the bytes the file system uses.
        qputenv("HOME", QFile::encodeName(home_.path()));
    }

    // Qt Test calls this before every row of every test. Tests change the language and the current
    // directory, both of which belong to the whole process, so each row starts from English (1)
    // and from elsewhere_.
    void init() {
        dialogs::DialogLanguage = 1;
        QVERIFY(QDir::setCurrent(elsewhere_.path()));
    }

    // ---- Notice box ----

    void noticeCaptionAndIcon_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        // A standard icon of the style, or -1 for a box that must have none.
        QTest::addColumn<int>("icon");
        const QString app = "Recode under test";
        QTest::newRow("en warning") << 1 << 0 << "Warning" << int(QStyle::SP_MessageBoxWarning);
        QTest::newRow("en error") << 1 << 1 << "Error" << int(QStyle::SP_MessageBoxCritical);
        QTest::newRow("en information")
            << 1 << 2 << "Information" << int(QStyle::SP_MessageBoxInformation);
        QTest::newRow("en confirm") << 1 << 3 << "Confirm" << int(QStyle::SP_MessageBoxQuestion);
        // Kind 4 takes the application's name in any language, as the last row shows with a
        // language number that is neither 0 nor 1.
        QTest::newRow("en custom") << 1 << 4 << app << -1;
        QTest::newRow("ru warning")
            << 0 << 0 << "Предупреждение :" << int(QStyle::SP_MessageBoxWarning);
        QTest::newRow("ru error") << 0 << 1 << "Ошибка :" << int(QStyle::SP_MessageBoxCritical);
        QTest::newRow("ru information")
            << 0 << 2 << "К Вашему сведению :" << int(QStyle::SP_MessageBoxInformation);
        QTest::newRow("ru confirm")
            << 0 << 3 << "Послушайте, уважаемый :" << int(QStyle::SP_MessageBoxQuestion);
        QTest::newRow("ru custom") << 0 << 4 << app << -1;
        QTest::newRow("other language custom") << 7 << 4 << app << -1;
    }

    void noticeCaptionAndIcon() {
        QFETCH(int, language);
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        dialogs::DialogLanguage = static_cast<unsigned char>(language);
        InspectNotice("Text", kind, [&](TNoticeDialog* box) {
            QCOMPARE(box->windowTitle(), caption);
            // Without an icon the text must be the one label left, so an empty label in the icon's
            // place would fail too. The return leaves only this lambda.
            if (icon < 0) {
                QVERIFY(!box->iconLabel());
                QCOMPARE(box->findChildren<QLabel*>().size(), 1);
                return;
            }
            QVERIFY(box->iconLabel() && box->iconLabel()->isVisible());
            QStyle* style = box->style();
            // Size and icon are asked from the box's own style with the box as context, so the
            // picture expected is made under the same conditions as the one shown.
            const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
            const QIcon expected = style->standardIcon(QStyle::StandardPixmap(icon), nullptr, box);
            // Without this a style that lacks the icon could give two empty pictures, which would
            // compare equal.
            QVERIFY(!expected.isNull());
            // Compared as images, pixel by pixel, because pixmaps have no comparison of their own.
            QCOMPARE(box->iconLabel()->pixmap().toImage(), expected.pixmap(size).toImage());
        });
    }

    void noticeHasNoButtonsOnAqua() {
        InspectNotice("Nothing to press", dialogs::kConfirmation, [](TNoticeDialog* box) {
            QVERIFY(box->findChildren<QAbstractButton*>().isEmpty());
            // Two points near opposite corners lie in the margins, clear of icon and text, so they
            // show the background of the whole box.
            const QImage shown = box->grab().toImage();
            QCOMPARE(shown.pixelColor(1, 1), QColor(0, 255, 255));
            QCOMPARE(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor(0, 255, 255));
        });
    }

    void noticeLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        // The count is of lines shown: a CR starts a new one, CR LF together make one break, and
        // two CRs in a row leave an empty line that counts.
        QTest::newRow("one line") << "Файл пуст" << 1;
        QTest::newRow("CR starts a line") << "Файл\rпуст" << 2;
        QTest::newRow("CR LF is one break") << "Файл\r\nпуст" << 2;
        QTest::newRow("two CRs") << "a\rb\rc" << 3;
        QTest::newRow("empty line between") << "a\r\rc" << 3;
    }

    void noticeLines() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        InspectNotice(text, dialogs::kInformation, [&](TNoticeDialog* box) {
            QLabel* label = box->textLabel();
            // The label's own font must be measured, since the box may use another than the
            // application's.
            const QFontMetrics metrics(label->font());
            // The last line has no leading below it, so one leading is added before dividing. With
            // a font 15 high and a leading of 2, two lines take 32 pixels, and (32 + 2) / 17 = 2.
            const int shown =
                qRound(double(label->height() + metrics.leading()) / metrics.lineSpacing());
            QCOMPARE(shown, lines);
        });
    }

    void noticeWrapsAtHalfTheScreen() {
        const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
        // Twelve hundred characters with a blank after each word, so the text must wrap and can do
        // so anywhere near the limit.
        const QString longText = QString("слово ").repeated(200);
        InspectNotice(longText, dialogs::kError, [&](TNoticeDialog* box) {
            QLabel* label = box->textLabel();
            QVERIFY2(label->width() <= half, qPrintable(QString::number(label->width())));
            // The lower bound matters as well: a box that wrapped into a narrow column would keep
            // under half the screen and still be wrong.
            QVERIFY(label->width() > half * 3 / 4);
            QVERIFY(label->height() > 3 * label->fontMetrics().lineSpacing());
        });
        // Half the screen is a limit, not a fixed width: a short text takes the room it needs.
        InspectNotice("Кратко", dialogs::kError,
                      [&](TNoticeDialog* box) { QVERIFY(box->textLabel()->width() < half / 4); });
    }

    void noticeIsFortyPixelsLowerThanStandardBox_data() {
        // Rows with and without an icon, short and wrapped, so that both sides of the std::max in
        // the test below come into play.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::newRow("one line with icon") << "Увы, не могу открыть файл" << 1;
        QTest::newRow("two lines with icon")
            << "А Вы не забыли записать файл ?\r(больше напоминать не буду!!!)" << 0;
        QTest::newRow("three lines with icon") << "one\rtwo\rthree" << 0;
        QTest::newRow("wrapped") << QString("длинный текст ").repeated(80) << 2;
        QTest::newRow("custom without icon") << "one\rtwo" << 4;
    }

    // 40 pixels less than the standard box, unless that would cut the icon: the box is then as
    // high as the icon and the margins above and below it.
    void noticeIsFortyPixelsLowerThanStandardBox() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        // Measured for the same text and kind, so the test follows the style and the font in use
        // instead of fixed numbers.
        const int standard = dialogs::StandardMessageBoxHeight(text, kind);
        InspectNotice(text, kind, [&](TNoticeDialog* box) {
            const QMargins margins = box->layout()->contentsMargins();
            // Stays 0 for a box without an icon, where 40 pixels less than the standard box is
            // then the whole rule.
            int least = 0;
            if (QLabel* icon = box->iconLabel()) {
                // On a scaled screen a pixmap has more pixels than the room it takes in the
                // layout. The size wanted here is the one in layout units.
                const int size = qRound(icon->pixmap().deviceIndependentSize().height());
                least = margins.top() + size + margins.bottom();
                QCOMPARE(icon->y(), margins.top());
                QVERIFY(icon->height() >= size);
                // QRect::bottom() is the last row inside the rectangle, top + height - 1, so "less
                // than" still allows an icon that ends right at the margin.
                QVERIFY(icon->geometry().bottom() < box->height() - margins.bottom());
            }
            // For example, a standard height of 90 with a 48 pixel icon and margins of 11: 90 - 40
            // = 50 would cut the icon, so 11 + 48 + 11 = 70 holds. With a standard height of 130
            // the result is 90.
            QCOMPARE(box->height(), std::max(standard - 40, least));
            // The room is taken from the bottom, where the buttons were: the text keeps its place
            // at the top margin.
            QCOMPARE(box->textLabel()->y(), margins.top());
        });
    }

    // Over neither the window that opened them nor the active window: at the screen's centre.
    void boxesAppearAtTheScreenCentre_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("notice") << "notice";
        QTest::newRow("file dialog") << "file dialog";
    }

    void boxesAppearAtTheScreenCentre() {
        QFETCH(QString, box);
        QWidget owner;
        // Small and in a corner, so its centre is far from the screen's and a box centred over it
        // would fail clearly.
        owner.setGeometry(10, 10, 240, 120);
        owner.show();
        owner.activateWindow();
        // Until the owner is active, the test would say nothing about a box that follows the
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        // Taken as QRectF, because the centre of a QRect is rounded to whole pixels. The one pixel
        // allowed below is for sizes that cannot be halved evenly.
        const QRectF screen = QGuiApplication::primaryScreen()->geometry();
        bool seen = false;
        auto check = [&](QDialog* dialog) {
            // check leaves the box open, so AnswerModal returns false here and cannot tell whether
            // the box came up. This flag does.
            seen = true;
            // frameGeometry takes in the window's frame, so it is the whole window that must be
            // centred, title bar included.
            const QPointF off = QRectF(dialog->frameGeometry()).center() - screen.center();
            QVERIFY2(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1,
                     qPrintable(QString("%1,%2 off the centre").arg(off.x()).arg(off.y())));
        };
        // The notice is given the owner as its parent window. The file dialog gets none, so for it
        // the active window is what could draw it away from the centre.
        if (box == "notice") {
            AnswerModal<TNoticeDialog>([&] { dialogs::ShowNotice("Посередине", 0, &owner); },
                                       check);
        } else {
            AnswerModal<TSelectDirDlg>([&] { dialogs::SelectOutputFile("Middle", dir_, ""); },
                                       check);
        }
        QVERIFY(seen);
    }

    void noticeClosesOnAnyKeyOrClick_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("letter") << "letter";
        // A modifier pressed alone counts as a key too.
        QTest::newRow("Shift") << "Shift";
        QTest::newRow("click on text") << "text";
        QTest::newRow("click on icon") << "icon";
        QTest::newRow("click on background") << "background";
        QTest::newRow("close box") << "close";
    }

    void noticeClosesOnAnyKeyOrClick() {
        QFETCH(QString, how);
        // Here the result counts: it is true only if the key or click closed the box without the
        // help of AnswerModal. The kind is one with an icon, so that iconLabel() can be clicked.
        const bool closed = AnswerModal<TNoticeDialog>(
            [] { dialogs::ShowNotice("Послушайте\rвнимательно", dialogs::kConfirmation); },
            [&](TNoticeDialog* box) {
                if (how == "Enter") QTest::keyClick(box, Qt::Key_Return);
                if (how == "Esc") QTest::keyClick(box, Qt::Key_Escape);
                if (how == "letter") QTest::keyClick(box, Qt::Key_A);
                if (how == "Shift") QTest::keyClick(box, Qt::Key_Shift);
                if (how == "text") QTest::mouseClick(box->textLabel(), Qt::LeftButton);
                if (how == "icon") QTest::mouseClick(box->iconLabel(), Qt::LeftButton);
                // This point is in the margin, where no label lies, so the box itself gets the
                // click.
                if (how == "background") QTest::mouseClick(box, Qt::LeftButton, {}, {2, 2});
                if (how == "close") box->close();
            });
        QVERIFY(closed);
    }

    // ---- File name helpers ----

    void withTrailingBackslash_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Adding a slash to an empty path would turn "nothing" into the root directory.
        QTest::newRow("empty stays empty") << ""
                                           << "";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("directory") << "/home/user"
                                   << "/home/user/";
        // The slash is not doubled, so the function can be applied again to its own result.
        QTest::newRow("already ends with slash") << "/home/user/"
                                                 << "/home/user/";
        QTest::newRow("relative") << "docs"
                                  << "docs/";
        // The function adds "/", whatever its name says. A backslash at the end is part of the
        // file's name, so the slash still follows it.
        QTest::newRow("backslash is an ordinary byte here") << "dir\\"
                                                            << "dir\\/";
    }

    void withTrailingBackslash() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(dialogs::WithTrailingBackslash(path), expected);
    }

    void fileSizeOfName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        // -1 stands for every case without a size, so 0 is left to mean a file that is there and
        // empty.
        QTest::newRow("missing file") << "missing.txt" << qint64(-1);
        QTest::newRow("empty name") << "" << qint64(-1);
        QTest::newRow("directory") << "sub" << qint64(-1);
        QTest::newRow("empty file") << "empty" << qint64(0);
        QTest::newRow("ten bytes") << "ten.txt" << qint64(10);
        QTest::newRow("read-only file has its size") << "readonly.txt" << qint64(10);
        // 5368709120 bytes. Kept in 32 bits it would come out as 1073741824.
        QTest::newRow("beyond 32 bits") << "huge" << (qint64(5) << 30);
        QTest::newRow("unreadable") << "secret" << qint64(-1);
        // Not even root may open a running program for writing; its size must show all the same.
        QTest::newRow("busy for writing")
            << "<self>" << QFileInfo(QCoreApplication::applicationFilePath()).size();
    }

    void fileSizeOfName() {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        // Made anew for each row and apart from the fixture, since other tests expect exactly
        // three files to be listed there.
        QTemporaryDir scratch;
        const QString base = QDir::cleanPath(scratch.path());
        QVERIFY(QDir(base).mkdir("sub"));
        // Opening for writing creates the file, and the temporary QFile closes it at once with
        // nothing in it.
        QFile(base + "/empty").open(QIODevice::WriteOnly);
        QFile huge(base + "/huge");
        // Setting the length writes no data, so on file systems that support it the file takes up
        // next to no disk space.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(5) << 30));  // sparse
        huge.close();
        QFile secret(base + "/secret");
        QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("s") == 1);
        secret.close();
        // The owner may write the file but not read it. This comes after the writing and closing,
        // so that the contents are already there.
        QVERIFY(secret.setPermissions(QFile::WriteOwner));
        // Permissions do not hold root back, so the row would find a size where it expects -1.
        if (name == "secret" && ::geteuid() == 0) QSKIP("root reads every file");

        // An empty name must stay empty. With the base in front it would name a folder, and the
        // row would test the same thing as "directory".
        QString path = name.isEmpty() ? QString() : base + "/" + name;
        // These two files are in the shared fixture and not in scratch.
        if (name == "ten.txt" || name == "readonly.txt") path = dir_ + "/" + name;
        if (name == "<self>") path = QCoreApplication::applicationFilePath();
        QCOMPARE(dialogs::FileSizeOfName(path), size);
    }

    void minimizeName_data() {
        QTest::addColumn<QString>("path");
        // Giving the width as a text makes the rows independent of the font: the limit is whatever
        // that text takes.
        QTest::addColumn<QString>("fitTo");  // the width is that of this text
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits as it is") << "/a/b/letter.txt"
                                       << "/a/b/letter.txt"
                                       << "/a/b/letter.txt";
        QTest::newRow("first directories go") << "/home/user/docs/deep/letter.txt"
                                              << "/.../docs/deep/letter.txt"
                                              << "/.../docs/deep/letter.txt";
        // The "X" gives a little room to spare, but not enough for "docs/", so the shortest form
        // with the whole file name must come out.
        QTest::newRow("all directories go") << "/home/user/docs/letter.txt"
                                            << "/.../letter.txtX"
                                            << "/.../letter.txt";
        QTest::newRow("directory keeps its slash") << "/home/user/docs/deep/"
                                                   << "/.../deep/"
                                                   << "/.../deep/";
        // In a label "&" can mark a shortcut key and vanish from the text. Here it must be kept
        // and measured like any other character.
        QTest::newRow("ampersand is plain") << "/a & b/c & d/x&y"
                                            << "/.../x&y"
                                            << "/.../x&y";
    }

    void minimizeName() {
        QFETCH(QString, path);
        QFETCH(QString, fitTo);
        QFETCH(QString, expected);
        const QFontMetrics metrics(QApplication::font());
        // The limit is measured with the same metrics that the function gets, so a text that fits
        // exactly is allowed to stay whole.
        QCOMPARE(dialogs::MinimizeName(path, metrics, metrics.horizontalAdvance(fitTo)), expected);
    }

    void minimizeNameNeverExceedsWidth() {
        const QFontMetrics metrics(QApplication::font());
        // A hundred characters of directories, so that the path must be cut at the widths below.
        const QString path = "/" + QString("very_long_directory_name/").repeated(4) + "file.txt";
        // Goes down to 0, where nothing fits. The result must keep within the limit even then,
        // whatever is left of the name.
        for (int width : {400, 200, 120, 60, 20, 0}) {
            const QString shown = dialogs::MinimizeName(path, metrics, width);
            QVERIFY2(metrics.horizontalAdvance(shown) <= width, qPrintable(shown));
            // Below 60 pixels there may be no room for the dots, so from there on the width alone
            // is checked.
            if (width >= 60) QVERIFY2(shown.contains("..."), qPrintable(shown));
        }
    }

    void pathLabelDrawsShortenedWholePathStaysText() {
        dialogs::TPathLabel label;
        // The size is set before the text, and it is narrow enough that the path must be shortened
        // when drawn.
        label.resize(120, 24);
        const QString path = "/" + QString("directory/").repeated(6) + "letter.txt";
        label.setText(path);
        QCOMPARE(label.text(), path);
        // What is drawn is what MinimizeName gives, not the whole path.
        QImage drawn = label.grab().toImage();
        // A plain label of the same size, aligned the same way and given the shortened text, must
        // look the same to the pixel. Alignment and size have to match the path label, or the
        // images differ though the text is right.
        QLabel reference;
        reference.resize(120, 24);
        reference.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        reference.setText(dialogs::MinimizeName(path, label.fontMetrics(), label.width()));
        QCOMPARE(drawn, reference.grab().toImage());
    }

    // ---- Free-space and size lines ----

    void freeAndSizeLines_data() {
        QTest::addColumn<int>("language");
        // Chooses the function under test: SizeLine counts bytes, FreeSpaceLine kilobytes.
        QTest::addColumn<bool>("isSize");
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        // Free space is given in whole units of 1024 bytes, rounded down: 1536 / 1024 = 1, and
        // 1023 bytes show as 0.
        QTest::newRow("ru free 1536 bytes") << 0 << false << qint64(1536) << "   Свободно: 1 kB";
        QTest::newRow("en free 1536 bytes") << 1 << false << qint64(1536) << "   Free: 1 kBytes.";
        QTest::newRow("free under 1 kB") << 1 << false << qint64(1023) << "   Free: 0 kBytes.";
        // Unknown free space shows as 0, while an unknown size, in the last row, is shown as -1.
        QTest::newRow("free unknown") << 0 << false << qint64(-1) << "   Свободно: 0 kB";
        // 8 << 40 bytes are 8589934592 units of 1024, so the number shown is itself too big for 32
        // bits.
        QTest::newRow("free beyond 32 bits")
            << 1 << false << (qint64(8) << 40) << "   Free: 8589934592 kBytes.";
        QTest::newRow("ru size") << 0 << true << qint64(10) << "   Размер: 10 байт.";
        QTest::newRow("en size") << 1 << true << qint64(10) << "   Size: 10 bytes.";
        QTest::newRow("size unreadable") << 1 << true << qint64(-1) << "   Size: -1 bytes.";
    }

    void freeAndSizeLines() {
        QFETCH(int, language);
        QFETCH(bool, isSize);
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        dialogs::DialogLanguage = static_cast<unsigned char>(language);
        QCOMPARE(isSize ? dialogs::SizeLine(n) : dialogs::FreeSpaceLine(n), expected);
    }

    // ---- File selection dialog ----

    void selectResults_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("expected");  // "<dir>" stands for the fixture directory
        // Modes 1 and 2 end in a file's name, mode 0 in a directory with its slash. An empty
        // result means that nothing was chosen, whether by Cancel, by Esc or by OK with no file.
        QTest::newRow("1: OK without a file") << 1 << Answer::Ok << "";
        QTest::newRow("1: double click on a file")
            << 1 << Answer::DoubleClickFile << "<dir>/ten.txt";
        QTest::newRow("1: click a file, OK") << 1 << Answer::ClickFileThenOk << "<dir>/ten.txt";
        QTest::newRow("1: Cancel") << 1 << Answer::Cancel << "";
        QTest::newRow("1: Esc") << 1 << Answer::Escape << "";
        QTest::newRow("1: close box") << 1 << Answer::CloseBox << "";
        QTest::newRow("1: into sub, double click")
            << 1 << Answer::EnterSubThenDoubleClickFile << "<dir>/sub/inner.txt";
        // What is typed in mode 2 comes back as it is, with no folder put in front. Picking from
        // the list gives the whole path.
        QTest::newRow("2: typed name as typed") << 2 << Answer::TypeNameThenEnter << "out.txt";
        QTest::newRow("2: double click on a file")
            << 2 << Answer::DoubleClickFile << "<dir>/ten.txt";
        QTest::newRow("2: a directory is no file") << 2 << Answer::TypeDirectoryThenOk << "";
        // Enter on a folder does not finish the dialog. The file is then picked from the folder
        // just opened, which proves that the lists have followed.
        QTest::newRow("2: a typed folder and Enter open it")
            << 2 << Answer::TypeFolderThenEnter << "<dir>/sub/inner.txt";
        QTest::newRow("2: OK as opened") << 2 << Answer::Ok << "";
        QTest::newRow("2: Cancel") << 2 << Answer::Cancel << "";
        QTest::newRow("0: OK keeps the slash") << 0 << Answer::Ok << "<dir>/";
        QTest::newRow("0: Enter") << 0 << Answer::EnterKey << "<dir>/";
        QTest::newRow("0: into sub") << 0 << Answer::EnterSubThenOk << "<dir>/sub/";
        QTest::newRow("0: a file never stays chosen") << 0 << Answer::ClickFileThenOk << "<dir>/";
        // A double click on a file leaves the dialog open in mode 0. AnswerModal then rejects it,
        // hence the empty result.
        QTest::newRow("0: double click does nothing") << 0 << Answer::DoubleClickFile << "";
        QTest::newRow("0: Esc") << 0 << Answer::Escape << "";
    }

    void selectResults() {
        QFETCH(int, mode);
        QFETCH(Answer, answer);
        QFETCH(QString, expected);
        expected.replace("<dir>", dir_);
        // Kept to check that the dialog takes the process back to where it was, even after
        // browsing elsewhere.
        const QString before = QDir::currentPath();
        // Differs from the empty string of a cancelled dialog, so a call that gave no result
        // cannot pass for one.
        QString result = "not returned";
        const bool closed = AnswerModal<TSelectDirDlg>(
            [&] { result = dialogs::RunSelectDialog("Choose", mode, dir_, ""); },
            [&](TSelectDirDlg* dlg) {
                switch (answer) {
                    case Answer::Ok:
                        QTest::mouseClick(dlg->OKButton, Qt::LeftButton);
                        break;
                    case Answer::EnterKey:
                        // The key goes to the folder list, not to the button: Enter there must
                        // count as OK.
                        QTest::keyClick(dlg->DirList, Qt::Key_Return);
                        break;
                    case Answer::Cancel:
                        QTest::mouseClick(dlg->CancelButton, Qt::LeftButton);
                        break;
                    case Answer::Escape:
                        QTest::keyClick(dlg, Qt::Key_Escape);
                        break;
                    case Answer::CloseBox:
                        dlg->close();
                        break;
                    case Answer::DoubleClickFile:
                        DoubleClickItem(dlg->FileList, "ten.txt");
                        break;
                    case Answer::ClickFileThenOk:
                        ClickItem(dlg->FileList, "ten.txt");
                        // The click on a file must not leave it selected in mode 0, and the OK
                        // that follows must return the folder.
                        if (mode == 0) QVERIFY(dlg->FileList->selectedItems().isEmpty());
                        QTest::mouseClick(dlg->OKButton, Qt::LeftButton);
                        break;
                    case Answer::TypeNameThenEnter:
                        // The field opens with its text selected, so the keys replace the folder
                        // offered there. This is why "out.txt" is expected and not the folder
                        // followed by "out.txt".
                        QTest::keyClicks(dlg->DirEdit, "out.txt");
                        QTest::keyClick(dlg->DirEdit, Qt::Key_Return);
                        break;
                    case Answer::TypeFolderThenEnter:
                        QTest::keyClicks(dlg->DirEdit, "sub");
                        QTest::keyClick(dlg->DirEdit, Qt::Key_Return);
                        // The first Enter has opened the folder and nothing more. The field now
                        // shows it with its slash, all selected, so the next keys would replace
                        // it.
                        QVERIFY(dlg->isVisible());
                        QCOMPARE(dlg->Directory(), dir_ + "/sub");
                        QCOMPARE(dlg->DirEdit->text(), dir_ + "/sub/");
                        QCOMPARE(dlg->DirEdit->selectedText(), dir_ + "/sub/");
                        DoubleClickItem(dlg->FileList, "inner.txt");
                        break;
                    case Answer::TypeDirectoryThenOk:
                        // setText puts in the whole path at once. OK on a folder's path must end
                        // the dialog with an empty result, unlike Enter, which opens the folder.
                        dlg->DirEdit->setText(dir_ + "/sub/");
                        QTest::mouseClick(dlg->OKButton, Qt::LeftButton);
                        break;
                    case Answer::EnterSubThenOk:
                    case Answer::EnterSubThenDoubleClickFile:
                        // One click enters a folder; no double click is needed. Both answers share
                        // this step and differ in how they finish.
                        ClickItem(dlg->DirList, "sub");
                        // Browsing moves the process, as a shell's cd does.
                        QCOMPARE(QDir::currentPath(), dir_ + "/sub");
                        if (answer == Answer::EnterSubThenOk)
                            QTest::mouseClick(dlg->OKButton, Qt::LeftButton);
                        else
                            DoubleClickItem(dlg->FileList, "inner.txt");
                        break;
                }
            });
        QCOMPARE(result, expected);
        // Whichever way the dialog ended, the current directory must be the old one again.
        QCOMPARE(QDir::currentPath(), before);
        // The one pair of mode and answer that must not close the dialog. All the others have to
        // close it themselves.
        const bool staysOpen = mode == 0 && answer == Answer::DoubleClickFile;
        QCOMPARE(closed, !staysOpen);
    }

    // Choosing a file, a path can be typed or pasted into a field that takes the path line's
    // place: it opens on Ctrl+L, Ctrl+V, or "/" or "~" typed in the file list; a relative name
    // is read from the browsed folder and comes back whole; a folder is browsed into; a missing
    // file is named in a notice and the dialog stays.
    void selectPathField_data() {
        QTest::addColumn<QString>("opener");     // "ctrl+l", "paste", "/" or "~"
        QTest::addColumn<QString>("clipboard");  // what Ctrl+V finds
        QTest::addColumn<QString>("typed");      // then typed, and Enter
        QTest::addColumn<QString>("expected");   // "<dir>", "<home>"; "missing": a notice
        // The opener's "/" is the first character of the path, so the test types the rest.
        QTest::newRow("slash starts an absolute path")
            << "/" << "" << "<dir>/ten.txt" << "<dir>/ten.txt";
        QTest::newRow("Ctrl+L: a relative name is made whole")
            << "ctrl+l" << "" << "sub/inner.txt" << "<dir>/sub/inner.txt";
        // The clipboard holds a URL and a second line. The first line alone must be taken, and
        // turned into a plain path.
        QTest::newRow("a pasted file URL")
            << "paste" << "file://<dir>/ten.txt\nsecond line" << "" << "<dir>/ten.txt";
        // "~" opens the field and "/home.txt" is typed after it, so the field holds "~/home.txt"
        // when Enter comes.
        QTest::newRow("tilde is the home folder") << "~" << "" << "/home.txt" << "<home>/home.txt";
        QTest::newRow("a folder is browsed into") << "ctrl+l" << "" << "sub" << "<dir>/sub/inner.txt";
        // "missing" is a mark for the test and not a path: a notice is expected, then an empty
        // result.
        QTest::newRow("a missing file") << "ctrl+l" << "" << "nowhere.txt" << "missing";
    }

    void selectPathField() {
        QFETCH(QString, opener);
        QFETCH(QString, clipboard);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QString home = QDir::cleanPath(home_.path());
        // The loop goes over pointers, so that the marks are replaced in the variables themselves
        // and not in copies.
        for (QString* s : {&clipboard, &typed, &expected}) {
            s->replace("<dir>", dir_);
            s->replace("<home>", home);
        }
        // Made here and not with the fixture, since only the tilde row needs it. Opening it again
        // for a later row simply empties it.
        QFile homeFile(home + "/home.txt");
        QVERIFY(homeFile.open(QIODevice::WriteOnly));
        homeFile.close();
        // Without this the field would begin with two slashes.
        if (opener == "/") typed.remove(0, 1);  // the slash that opened the field is in it
        QString result = "not returned";
        AnswerModal<TSelectDirDlg>(
            [&] { result = dialogs::SelectInputFile("Path", dir_, ""); },
            [&](TSelectDirDlg* dlg) {
                // In this mode the path line is shown at first, so the field must be hidden until
                // an opener brings it up.
                QVERIFY(dlg->DirEdit->isHidden());
                if (opener == "ctrl+l") {
                    QTest::keyClick(dlg->FileList, Qt::Key_L, Qt::ControlModifier);
                    // Ctrl+L offers the browsed folder, all selected, so the name typed next
                    // replaces it and is read as a relative one.
                    QCOMPARE(dlg->DirEdit->selectedText(), dir_ + "/");
                } else if (opener == "paste") {
                    // The clipboard must be filled before the key, which opens the field and
                    // pastes at once.
                    QGuiApplication::clipboard()->setText(clipboard);
                    QTest::keyClick(dlg->FileList, Qt::Key_V, Qt::ControlModifier);
                } else {
                    QTest::keyClicks(dlg->FileList, opener);
                    // The key that opens the field must not be lost: it is already the field's
                    // first character.
                    QCOMPARE(dlg->DirEdit->text(), opener);
                }
                QVERIFY(dlg->DirEdit->isVisible());
                QVERIFY(dlg->DirLabel->isHidden());
                // The focus must have moved with the field, or a user's next keys would still go
                // to the file list.
                QCOMPARE(dlg->focusWidget(), dlg->DirEdit);
                QTest::keyClicks(dlg->DirEdit, typed);
                if (expected == "missing") {
                    // A second AnswerModal inside the action of the first. Enter opens the notice
                    // within the key's own handling, so keyClick returns only after the notice is
                    // closed. The inner timer looks for a TNoticeDialog, and the outer one has
                    // already been stopped.
                    const bool told = AnswerModal<TNoticeDialog>(
                        [&] { QTest::keyClick(dlg->DirEdit, Qt::Key_Return); },
                        [&](TNoticeDialog* box) {
                            QVERIFY(box->findChild<QLabel*>() != nullptr);
                            box->done(QDialog::Accepted);
                        });
                    QVERIFY(told);
                    // After the notice the file dialog must still be there for another try. It is
                    // then cancelled, which gives the empty result compared at the end.
                    QVERIFY(dlg->isVisible());
                    QTest::mouseClick(dlg->CancelButton, Qt::LeftButton);
                    return;
                }
                QTest::keyClick(dlg->DirEdit, Qt::Key_Return);
                // A folder is browsed into and the dialog stays open, so this row needs one more
                // step to end with a file.
                if (typed == "sub") {
                    QVERIFY(dlg->isVisible());
                    QCOMPARE(dlg->Directory(), dir_ + "/sub");
                    DoubleClickItem(dlg->FileList, "inner.txt");
                }
            });
        QCOMPARE(result, expected == "missing" ? QString() : expected);
    }

    void selectStartName_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("startName");  // "<dir>" stands for the fixture directory
        // Directory() gives the folder without a slash at the end, except for the root itself,
        // while the field shows it with one.
        QTest::addColumn<QString>("directory");  // "<home>" for the home directory
        QTest::addColumn<QString>("edit");
        QTest::newRow("a file opens in its directory") << 1 << "<dir>/ten.txt"
                                                       << "<dir>"
                                                       << "<dir>/";
        QTest::newRow("a directory opens in itself") << 1 << "<dir>/sub"
                                                     << "<dir>/sub"
                                                     << "<dir>/sub/";
        QTest::newRow("a relative name") << 1 << "sub/inner.txt"
                                         << "<dir>/sub"
                                         << "<dir>/sub/";
        // When the folder of the start name does not exist, the current directory takes its place.
        // The test makes that the fixture, hence the result.
        QTest::newRow("a missing directory: the current one") << 1 << "<dir>/nowhere/x.txt"
                                                              << "<dir>"
                                                              << "<dir>/";
        QTest::newRow("no name: home") << 1 << ""
                                       << "<home>"
                                       << "<home>/";
        QTest::newRow("the root") << 0 << "/"
                                  << "/"
                                  << "/";
        // The file need not exist: its folder does, and that is where the dialog opens.
        QTest::newRow("a file directly under the root") << 1 << "/no-such-file"
                                                        << "/"
                                                        << "/";
        // The proposed file is not there yet, as is usual for output. Mode 2 keeps its name in the
        // field, while mode 1 shows the folder alone.
        QTest::newRow("mode 2 offers the proposed name") << 2 << "<dir>/ten.dos"
                                                         << "<dir>"
                                                         << "<dir>/ten.dos";
        QTest::newRow("mode 2 with a directory") << 2 << "<dir>/sub/"
                                                 << "<dir>/sub"
                                                 << "<dir>/sub/";
    }

    void selectStartName() {
        QFETCH(int, mode);
        QFETCH(QString, startName);
        QFETCH(QString, directory);
        QFETCH(QString, edit);
        for (QString* s : {&startName, &directory, &edit}) {
            s->replace("<dir>", dir_);
            s->replace("<home>", QDir::cleanPath(home_.path()));
        }
        // Overrides what init() has set, because the relative name and the missing directory are
        // both resolved from the current directory.
        QVERIFY(QDir::setCurrent(dir_));
        AnswerModal<TSelectDirDlg>(
            [&] { dialogs::RunSelectDialog("Start", mode, startName, ""); },
            [&](TSelectDirDlg* dlg) {
                QCOMPARE(dlg->Directory(), directory);
                QCOMPARE(dlg->DirEdit->text(), edit);
                // Before anything is picked the selected path is the folder, with its slash. That
                // holds in mode 2 as well, where the field already shows a proposed name.
                QCOMPARE(dlg->SelectedPath(), dialogs::WithTrailingBackslash(directory));
                // Every folder but the root has a way up.
                QCOMPARE(dlg->DirList->findItems("..", Qt::MatchExactly).isEmpty(),
                         directory == "/");
            });
        QCOMPARE(QDir::currentPath(), dir_);
    }

    void selectListsNormalFilesAndDirectories() {
        AnswerModal<TSelectDirDlg>(
            [&] { dialogs::SelectInputFile("Files", dir_, ""); },
            [&](TSelectDirDlg* dlg) {
                // ".." stands first, and .git is missing, as .hidden is from the file list below.
                QCOMPARE(Texts(dlg->DirList), QStringList({"..", "sub"}));
                QCOMPARE(Texts(dlg->FileList),
                         QStringList({"notes.dat", "readonly.txt", "ten.txt"}));
                // The root is the first volume offered. The one chosen at the start must be a
                // volume that holds the browsed folder, so its path is the beginning of dir_.
                QCOMPARE(dlg->DriveList->itemData(0).toString(), "/");
                QVERIFY(dir_.startsWith(dlg->DriveList->currentData().toString()));
                ClickItem(dlg->DirList, "..");
                QCOMPARE(dlg->Directory(), QFileInfo(dir_).path());
            });
    }

    void selectFilter_data() {
        QTest::addColumn<QString>("filter");
        // Counts pairs of name and mask, not the pieces between the bars: 1 is "All files|*.*".
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("files");
        const QStringList all{"notes.dat", "readonly.txt", "ten.txt"};
        QTest::newRow("no filter: every file") << "" << 0 << all;
        QTest::newRow("first mask")
            << "Texts|*.txt|All files|*.*" << 0 << QStringList{"readonly.txt", "ten.txt"};
        QTest::newRow("another mask chosen") << "Texts|*.txt|All files|*.*" << 1 << all;
        // One entry may hold several masks separated by ";", and a file is listed if it fits one
        // of them.
        QTest::newRow("two masks in one")
            << "Some|*.dat;ten.*" << 0 << QStringList{"notes.dat", "ten.txt"};
    }

    void selectFilter() {
        QFETCH(QString, filter);
        QFETCH(int, choice);
        QFETCH(QStringList, files);
        AnswerModal<TSelectDirDlg>([&] { dialogs::SelectInputFile("Filter", dir_, filter); },
                                   [&](TSelectDirDlg* dlg) {
                                       // Setting the index stands in for the user's choice. The
                                       // file list must follow at once, with no other action.
                                       dlg->FilterComboBox->setCurrentIndex(choice);
                                       QCOMPARE(Texts(dlg->FileList), files);
                                   });
    }

    void selectFreeAndSizeLine_data() {
        QTest::addColumn<int>("language");
        // The free space differs from machine to machine, so a pattern is matched. It is anchored
        // at both ends to fix the blanks, the unit and the full stop, which the Russian line
        // lacks.
        QTest::addColumn<QString>("freePattern");
        QTest::addColumn<QString>("sizeLine");
        QTest::newRow("Russian") << 0 << "^   Свободно: \\d+ kB$"
                                 << "   Размер: 10 байт.";
        QTest::newRow("English") << 1 << "^   Free: \\d+ kBytes\\.$"
                                 << "   Size: 10 bytes.";
    }

    void selectFreeAndSizeLine() {
        QFETCH(int, language);
        QFETCH(QString, freePattern);
        QFETCH(QString, sizeLine);
        dialogs::DialogLanguage = static_cast<unsigned char>(language);
        AnswerModal<TSelectDirDlg>(
            [&] { dialogs::SelectInputFile("Size", dir_, ""); },
            [&](TSelectDirDlg* dlg) {
                // No filter is given, and the label is shown only then; with a filter the combo
                // box has its place.
                QVERIFY(dlg->FreeLabel->isVisible());
                QVERIFY2(QRegularExpression(freePattern).match(dlg->FreeLabel->text()).hasMatch(),
                         qPrintable(dlg->FreeLabel->text()));
                // Picking a file replaces the free space by the file's size in the same label.
                ClickItem(dlg->FileList, "ten.txt");
                QCOMPARE(dlg->FreeLabel->text(), sizeLine);
                QCOMPARE(dlg->SelectedPath(), dir_ + "/ten.txt");
                // A file that cannot be opened for writing must still show its size.
                ClickItem(dlg->FileList, "readonly.txt");
                QCOMPARE(dlg->FreeLabel->text(), sizeLine);
                // Another directory keeps the size line; the volume did not change.
                ClickItem(dlg->DirList, "sub");
                QCOMPARE(dlg->FreeLabel->text(), sizeLine);
            });
    }

    void selectTexts_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("cancel");
        // The hints exist in Russian only, so the English rows expect empty ones.
        QTest::addColumn<QString>("netHint");
        QTest::addColumn<QString>("okHint");
        QTest::newRow("Russian") << 0 << "Сеть..."
                                 << "Отмена"
                                 << "Если Вам нужно на соседнюю Windows-машину"
                                 << "Нажмете, когда выбор сделан";
        QTest::newRow("English") << 1 << "Network..."
                                 << "Cancel"
                                 << ""
                                 << "";
    }

    void selectTexts() {
        QFETCH(int, language);
        QFETCH(QString, net);
        QFETCH(QString, cancel);
        QFETCH(QString, netHint);
        QFETCH(QString, okHint);
        dialogs::DialogLanguage = static_cast<unsigned char>(language);
        AnswerModal<TSelectDirDlg>([&] { dialogs::SelectOutputFile("Заголовок", dir_, ""); },
                                   [&](TSelectDirDlg* dlg) {
                                       QCOMPARE(dlg->windowTitle(), "Заголовок");
                                       QCOMPARE(dlg->NetButton->text(), net);
                                       QCOMPARE(dlg->OKButton->text(), "OK");
                                       QCOMPARE(dlg->CancelButton->text(), cancel);
                                       QCOMPARE(dlg->NetButton->toolTip(), netHint);
                                       QCOMPARE(dlg->OKButton->toolTip(), okHint);
                                       QCOMPARE(dlg->CancelButton->toolTip(), "");
                                       // The default button is the one that Enter presses, so OK
                                       // must have that role in both languages.
                                       QVERIFY(dlg->OKButton->isDefault());
                                   });
    }

    void selectLayout_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("control");
        // The rectangle within the dialog. For the two lists it is an upper limit in height, as
        // the test below works out.
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<bool>("shown");
        const QString none;
        const QString pairs = "Texts|*.txt";
        // The path line and the name field share one rectangle, and the mode decides which is
        // shown: the field in mode 2, the line in modes 0 and 1.
        QTest::newRow("1 DirLabel") << 1 << none << "DirLabel" << QRect(6, 6, 356, 24) << true;
        QTest::newRow("1 DirEdit") << 1 << none << "DirEdit" << QRect(6, 6, 356, 24) << false;
        QTest::newRow("2 DirLabel") << 2 << none << "DirLabel" << QRect(6, 6, 356, 24) << false;
        QTest::newRow("2 DirEdit") << 2 << none << "DirEdit" << QRect(6, 6, 356, 24) << true;
        QTest::newRow("0 DirEdit") << 0 << none << "DirEdit" << QRect(6, 6, 356, 24) << false;
        QTest::newRow("DriveList") << 1 << none << "DriveList" << QRect(6, 40, 200, 24) << true;
        QTest::newRow("FreeLabel") << 1 << none << "FreeLabel" << QRect(212, 40, 150, 24) << true;
        // The filter box and the free space label share a place too. A filter given by the caller
        // shows the box and hides the label.
        QTest::newRow("FilterComboBox hidden")
            << 1 << none << "FilterComboBox" << QRect(212, 40, 150, 24) << false;
        QTest::newRow("FilterComboBox shown")
            << 1 << pairs << "FilterComboBox" << QRect(212, 40, 150, 24) << true;
        QTest::newRow("FreeLabel hidden")
            << 1 << pairs << "FreeLabel" << QRect(212, 40, 150, 24) << false;
        // The lists are given 216 pixels and show as many whole rows as fit in them.
        QTest::newRow("DirList") << 1 << none << "DirList" << QRect(6, 74, 200, 216) << true;
        QTest::newRow("FileList") << 1 << none << "FileList" << QRect(212, 74, 150, 216) << true;
        QTest::newRow("0 DirList") << 0 << none << "DirList" << QRect(6, 74, 200, 216) << true;
        QTest::newRow("0 FileList") << 0 << none << "FileList" << QRect(212, 74, 150, 216) << true;
        QTest::newRow("NetButton") << 1 << none << "NetButton" << QRect(6, 300, 70, 24) << true;
        QTest::newRow("OKButton") << 1 << none << "OKButton" << QRect(136, 300, 70, 24) << true;
        QTest::newRow("CancelButton")
            << 1 << none << "CancelButton" << QRect(292, 300, 70, 24) << true;
    }

    void selectLayout() {
        QFETCH(int, mode);
        QFETCH(QString, filter);
        QFETCH(QString, control);
        QFETCH(QRect, bounds);
        QFETCH(bool, shown);
        AnswerModal<TSelectDirDlg>([&] { dialogs::RunSelectDialog("Layout", mode, dir_, filter); },
                                   [&](TSelectDirDlg* dlg) {
                                       // The window fits its controls: the path line starts at 6
                                       // and is 356 wide, which with 6 on the right makes 368. The
                                       // buttons end at 300 + 24 = 324, leaving 10 below.
                                       QCOMPARE(dlg->size(), QSize(368, 334));
                                       // Found by object name, so the names set in the dialog are
                                       // part of what these tests rely on.
                                       auto* widget = dlg->findChild<QWidget*>(control);
                                       QVERIFY(widget);
                                       QCOMPARE(widget->isVisible(), shown);
                                       auto* list = qobject_cast<QListWidget*>(widget);
                                       // All controls but the lists must match their rectangle
                                       // exactly. The return leaves the lambda before the checks
                                       // on rows.
                                       if (!list) {
                                           QCOMPARE(widget->geometry(), bounds);
                                           return;
                                       }
                                       const QRect at = list->geometry();
                                       QCOMPARE(at.topLeft(), bounds.topLeft());
                                       QCOMPARE(at.width(), bounds.width());
                                       // Needs at least one row, as the height of a missing row is
                                       // given as -1. The fixture fills both lists.
                                       const int row = list->sizeHintForRow(0);
                                       const int rows = list->viewport()->height() / row;
                                       // No row may be cut off at the bottom: the viewport's
                                       // height must be a whole multiple of the row's.
                                       QCOMPARE(list->viewport()->height(), rows * row);
                                       QVERIFY(at.height() <= bounds.height());
                                       // The list may give up less than one row of the room it
                                       // has. With rows of 17 and a frame of 1 pixel on each side,
                                       // 214 / 17 gives 12 rows, so the list is 204 + 2 = 206
                                       // high, which lies between 199 and 216.
                                       QVERIFY(at.height() > bounds.height() - row);
                                   });
    }

    void selectTabOrderAndFocus_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("network");  // the Network button was pressed
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("focus");
        // The order begins behind the dialog in the focus chain, not at the control that has the
        // focus, so the two are given separately.
        QTest::newRow("mode 1") << 1 << "" << false
                                << QStringList{"DirList",      "NetButton", "OKButton",
                                               "CancelButton", "DriveList", "FileList"}
                                << "FileList";
        // Mode 2 waits for a name to be typed.
        QTest::newRow("mode 2 with a filter")
            << 2 << "Texts|*.txt" << false
            << QStringList{"FilterComboBox", "DirList",      "DirEdit",   "NetButton",
                           "OKButton",       "CancelButton", "DriveList", "FileList"}
            << "DirEdit";
        QTest::newRow("mode 0") << 0 << "" << false
                                << QStringList{"DirList",      "NetButton", "OKButton",
                                               "CancelButton", "DriveList", "FileList"}
                                << "DirList";
        // After the Network button the drive box comes right after DirList instead of before
        // FileList. The empty focus means that it is not checked, since the press may move it.
        QTest::newRow("new drive combo follows DirList")
            << 2 << "" << true << QStringList{"DirList",  "DriveList",    "DirEdit", "NetButton",
                                              "OKButton", "CancelButton", "FileList"}
            << "";
    }

    void selectTabOrderAndFocus() {
        QFETCH(int, mode);
        QFETCH(QString, filter);
        QFETCH(bool, network);
        QFETCH(QStringList, order);
        QFETCH(QString, focus);
        AnswerModal<TSelectDirDlg>(
            [&] { dialogs::RunSelectDialog("Tabs", mode, dir_, filter); },
            [&](TSelectDirDlg* dlg) {
                // Checked before the button is pressed, so it is the focus the dialog opens with.
                if (!focus.isEmpty()) QCOMPARE(dlg->focusWidget()->objectName(), focus);
                // Typing replaces the whole of the offered text.
                if (focus == "DirEdit")
                    QCOMPARE(dlg->DirEdit->selectedText(), dlg->DirEdit->text());
                if (network) {
                    // Kept as text, because the press may put another combo box in place of this
                    // one. The checks below therefore go through dlg->DriveList again.
                    const QString volume = dlg->DriveList->currentText();
                    QTest::mouseClick(dlg->NetButton, Qt::LeftButton);
                    // The box must have the old place and the old volume, and the browsed folder
                    // must not have moved: the button refreshes the choice of volumes and changes
                    // nothing else here.
                    QCOMPARE(dlg->DriveList->geometry(), QRect(6, 40, 200, 24));
                    QCOMPARE(dlg->DriveList->currentText(), volume);
                    QCOMPARE(dlg->Directory(), dir_);
                }
                // Compared last, so that in the network row it is the order after the press.
                QCOMPARE(TabOrder(dlg), order);
            });
    }

    // Grey file names in mode 0, where no file can be chosen, and in every mode at a resolution
    // other than the 96 dpi the dialog was drawn for (the suite also runs at 120 dpi).
    void selectGreyFileList_data() {
        QTest::addColumn<int>("mode");
        // In pixels. The rows of files are lower in mode 0, where they are there just to be seen.
        QTest::addColumn<int>("fileRowHeight");
        QTest::newRow("0: a directory") << 0 << 13;
        QTest::newRow("1: a file to read") << 1 << 17;
        QTest::newRow("2: a name to write") << 2 << 17;
    }

    void selectGreyFileList() {
        QFETCH(int, mode);
        QFETCH(int, fileRowHeight);
        AnswerModal<TSelectDirDlg>(
            [&] { dialogs::RunSelectDialog("Grey", mode, dir_, ""); },
            [&](TSelectDirDlg* dlg) {
                // Rounded, since a screen may report a resolution that is not a whole number.
                const bool at96 = qRound(dialogs::ScreenResolution(dlg)) == 96;
                const QPalette p = dlg->FileList->palette();
                // Grey means that the normal text colour equals the palette's own colour for
                // disabled text. So at 96 dpi modes 1 and 2 must differ from it, and at any other
                // resolution no mode may.
                QCOMPARE(p.color(QPalette::Text) == p.color(QPalette::Disabled, QPalette::Text),
                         mode == 0 || !at96);
                // The row heights are the same at every resolution, unlike the colour, and the
                // folder list keeps 17 in all modes.
                QCOMPARE(dlg->FileList->sizeHintForRow(0), fileRowHeight);
                QCOMPARE(dlg->DirList->sizeHintForRow(0), 17);
            });
    }
};

// Makes a main() with a QApplication, which widgets need. The .moc file must be included after the
// class, because Q_OBJECT is used here in a source file and not in a header.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
