// "Найти в файлах папки...": the item, the results in the text view, and Enter or a double click
// on a result reading its file in its code at its line. The real window on the offscreen
// platform.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "fm_recode.h"
#include "folder_search.h"
#include "row_view.h"
#include "text_codec.h"

namespace {

const QString kWords = QStringLiteral(GREP_TEST_DATA "/words.txt");

void Put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

QByteArray InCode(const char* codec) {
    QFile in(kWords);
    if (!in.open(QIODevice::ReadOnly)) return {};
    auto encode = QStringEncoder(codec);
    return encode.encode(QString::fromUtf8(in.readAll()));
}

}  // namespace

class FolderSearchTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QStandardPaths::setTestModeEnabled(true);
    }

    // The item stands last in "Предварительно...", after the items that were there.
    void itemAfterThePreambleItems() {
        TfmRecode w;
        const QList<QAction*> items = w.mnuPreamb->actions();
        QVERIFY(!items.isEmpty());
        QCOMPARE(items.last()->objectName(), QStringLiteral("mnuFolderSearch"));
        QCOMPARE(items.last()->text().remove(QLatin1Char('&')),
                 QStringLiteral("Найти в файлах папки..."));
    }

    // A KOI-8 file and a Windows one in a folder below, a binary file and a link that leads out
    // of the folder: the lines found, each file under a line naming its code; Enter on a result
    // reads its file in that code with the line current, a double click does the same.
    void resultsAndEnterOpensTheFileAtTheLine() {
        QTemporaryDir dir, outside;
        Put(dir.filePath(QStringLiteral("a.koi")), InCode("KOI8-R"));
        Put(dir.filePath(QStringLiteral("sub/b.win")), InCode("windows-1251"));
        QByteArray binary("дом\n");
        for (int i = 0; i < 4000; ++i) binary += static_cast<char>(i % 7 == 0 ? 0 : i % 31);
        Put(dir.filePath(QStringLiteral("c.bin")), binary);
        Put(outside.filePath(QStringLiteral("far.txt")), "дом вне папки\n");
        QFile::link(outside.filePath(QStringLiteral("far.txt")), dir.filePath(QStringLiteral("link.txt")));

        TfmRecode w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* search = w.findChild<recode::FolderSearch*>();
        QVERIFY(search);
        engine::FindSettings find;
        find.pattern = "дом";
        find.wholeWords = true;
        QCOMPARE(search->search(dir.path(), find), std::int64_t{4});

        auto line = [&](std::int64_t i) {
            return recode::ShownLine(w.session().text.lineText(i));
        };
        QCOMPARE(w.session().text.count(), std::int64_t{7});
        QVERIFY(line(0).startsWith(QStringLiteral("Поиск \"дом\" в папке ")));
        QCOMPARE(line(1), QStringLiteral("a.koi: в коде Koi-8"));
        QCOMPARE(line(2), QStringLiteral("a.koi:5: Новый дом построен у самой реки."));
        QCOMPARE(line(3), QStringLiteral("a.koi:8: ДОМ стоит пустой уже третий год."));
        QCOMPARE(line(4), QStringLiteral("sub/b.win: в коде Windows"));
        QCOMPARE(line(5), QStringLiteral("sub/b.win:5: Новый дом построен у самой реки."));
        QCOMPARE(line(6), QStringLiteral("sub/b.win:8: ДОМ стоит пустой уже третий год."));
        QCOMPARE(w.state().CurrentView, engine::kTextView);

        w.ListBox1->setFocus();
        w.ListBox1->setCurrentRow(5);
        QTest::keyClick(w.ListBox1, Qt::Key_Return);
        QTRY_COMPARE(QString::fromStdString(w.state().InputFileName),
                     dir.filePath(QStringLiteral("sub/b.win")));
        QCOMPARE(w.state().options.readCode, engine::Code::Windows);
        QCOMPARE(w.ListBox1->currentRow(), std::int64_t{4});
        QCOMPARE(line(4), QStringLiteral("Новый дом построен у самой реки."));

        // The view shows a file now: Enter is the window's own again.
        QVERIFY(!search->openResult(2));

        QCOMPARE(search->search(dir.path(), find), std::int64_t{4});
        const QRect row = w.ListBox1->rowRect(3);
        QTest::mouseDClick(w.ListBox1->viewport(), Qt::LeftButton, {}, row.center());
        QTRY_COMPARE(QString::fromStdString(w.state().InputFileName),
                     dir.filePath(QStringLiteral("a.koi")));
        QCOMPARE(w.state().options.readCode, engine::Code::Koi8);
        QCOMPARE(w.ListBox1->currentRow(), std::int64_t{7});
    }

    // Esc while the search runs stops it: the lines found so far are shown, and the summary
    // says it was stopped.
    void escStops() {
        QTemporaryDir dir;
        const QByteArray koi = InCode("KOI8-R");
        for (int i = 0; i < 400; ++i)
            Put(dir.filePath(QStringLiteral("f%1.koi").arg(i, 3, 10, QLatin1Char('0'))), koi);
        TfmRecode w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* search = w.findChild<recode::FolderSearch*>();
        engine::FindSettings find;
        find.pattern = "дом";
        QTimer::singleShot(30, &w, [&] { QTest::keyClick(w.ListBox1, Qt::Key_Escape); });
        QCOMPARE(search->search(dir.path(), find), std::int64_t{-1});
        QVERIFY(recode::ShownLine(w.session().text.lineText(0))
                    .contains(QStringLiteral("прерван клавишей Esc")));
        QVERIFY(w.session().text.count() < 1 + 400 * 5);
        QVERIFY(w.isVisible());
    }

    // Nothing found: the summary alone, which opens nothing.
    void nothingFound() {
        QTemporaryDir dir;
        Put(dir.filePath(QStringLiteral("a.koi")), InCode("KOI8-R"));
        TfmRecode w;
        auto* search = w.findChild<recode::FolderSearch*>();
        engine::FindSettings find;
        find.pattern = "самолет";
        QCOMPARE(search->search(dir.path(), find), std::int64_t{0});
        QCOMPARE(w.session().text.count(), std::int64_t{1});
        QVERIFY(!search->openResult(0));
    }
};

QTEST_MAIN(FolderSearchTest)
#include "folder_search_test.moc"
