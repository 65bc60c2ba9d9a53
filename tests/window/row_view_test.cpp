// The row view on its own, over small list models and one of a hundred million rows: the
// selection rules and keys of a list, the scrolling by arithmetic, sideways scrolling and the
// found match. How the window uses it is window_test's.

#include "row_view.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QTextLayout>
#include <QtTest>
#include <memory>

using recode::RowView;
using Ranges = std::vector<RowView::Range>;
Q_DECLARE_METATYPE(Ranges)

namespace QTest {
template <>
char* toString(const Ranges& ranges) {
    QStringList parts;
    for (const RowView::Range& r : ranges)
        parts.push_back(QStringLiteral("%1-%2").arg(r.first).arg(r.last));
    return qstrdup(parts.join(QLatin1Char(' ')).toUtf8().constData());
}
}  // namespace QTest

namespace {

// Rows "row N", made when asked, and a count of how many were asked for.
class NumberedRows : public QAbstractListModel {
  public:
    explicit NumberedRows(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : rows_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        ++asked;
        return QStringLiteral("row %1").arg(index.row());
    }
    void removeRow1() {
        beginRemoveRows({}, 1, 1);
        --rows_;
        endRemoveRows();
    }
    mutable int asked = 0;

  private:
    int rows_;
};

// A view of `rows` numbered rows, shown with the focus, about ten rows high.
struct Shown {
    explicit Shown(int rows,
                   QAbstractItemView::SelectionMode mode = QAbstractItemView::ExtendedSelection)
        : model(rows) {
        parent.resize(300, 200);
        view = new RowView(&parent);
        view->setSelectionMode(mode);
        view->setModel(&model);
        view->setGeometry(0, 0, 300, 12 * view->rowHeight() + 2 * view->frameWidth());
        parent.show();
        view->setFocus();
        QCoreApplication::processEvents();
    }
    void click(std::int64_t row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->rowRect(row).center());
    }
    void mouse(QEvent::Type type, std::int64_t row, Qt::MouseButtons buttons) {
        const QPointF at = view->rowRect(row).center();
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(view->viewport(), &event);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(view, key, modifiers);
    }
    QWidget parent;
    NumberedRows model;
    RowView* view = nullptr;
};

}  // namespace

class RowViewTest : public QObject {
    Q_OBJECT
  private slots:
    void selectionFollowsTheListsRules_data();
    void selectionFollowsTheListsRules();
    void keysMoveTheCurrentRow_data();
    void keysMoveTheCurrentRow();
    void aHundredMillionRowsCostOnlyTheRowsOnScreen();
    void currentRowIsScrolledToLeastOrCentred_data();
    void currentRowIsScrolledToLeastOrCentred();
    void leftAndRightScrollSideways();
    void keysItDoesNotUseGoToItsParent();
    void matchIsPaintedInvertedAndScrolledIntoView();
    void removedRowsTakeTheirSelectionAlong();
};

// Each step: "click N", "ctrl N" (Ctrl+click), "shift N" (Shift+click), "drag N-M", "below"
// (a click under the last row), or a key: "Down", "Up", "End", "Home", "PgDown", with
// "Shift+", "Ctrl+" in front; "Ctrl+Space", "Space", "Ctrl+A". The view starts focused on 10
// rows, all in view, the first current and none selected.
void RowViewTest::selectionFollowsTheListsRules_data() {
    QTest::addColumn<bool>("single");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Ranges>("selected");
    QTest::addColumn<qint64>("current");
    const auto row = [](QStringList steps, Ranges selected, qint64 current, bool single = false) {
        return std::make_tuple(single, steps, selected, current);
    };
    const std::pair<const char*, std::tuple<bool, QStringList, Ranges, qint64>> cases[] = {
        {"focus alone: first row current, none selected", row({}, {}, 0)},
        {"click", row({"click 2"}, {{2, 2}}, 2)},
        {"a second click moves it", row({"click 2", "click 7"}, {{7, 7}}, 7)},
        {"Ctrl+click adds", row({"click 2", "ctrl 5"}, {{2, 2}, {5, 5}}, 5)},
        {"Ctrl+click takes away", row({"click 3", "ctrl 3"}, {}, 3)},
        {"Shift+click: a range from the last click",
         row({"click 2", "ctrl 5", "shift 7"}, {{2, 2}, {5, 7}}, 7)},
        {"Shift+click upwards", row({"click 5", "shift 2"}, {{2, 5}}, 2)},
        {"a second Shift+click replaces the range",
         row({"click 5", "shift 9", "shift 3"}, {{3, 5}}, 3)},
        {"Shift+End: to the last line", row({"click 4", "Shift+End"}, {{4, 9}}, 9)},
        {"Shift+Home: from the first line", row({"click 4", "Shift+Home"}, {{0, 4}}, 0)},
        {"Down moves the selection", row({"click 4", "Down", "Down"}, {{6, 6}}, 6)},
        {"Down from the focus alone", row({"Down"}, {{1, 1}}, 1)},
        {"Shift+Down, Shift+Up",
         row({"click 4", "Shift+Down", "Shift+Down", "Shift+Up"}, {{4, 5}}, 5)},
        {"Ctrl with a key moves only the current row",
         row({"click 4", "Ctrl+Down", "Ctrl+Down", "Ctrl+End"}, {{4, 4}}, 9)},
        {"Ctrl+Space turns the current row over",
         row({"click 4", "Ctrl+Down", "Ctrl+Down", "Ctrl+Space"}, {{4, 4}, {6, 6}}, 6)},
        {"Space adds the current row", row({"click 4", "Ctrl+Down", "Space"}, {{4, 5}}, 5)},
        {"Ctrl+A", row({"click 4", "Ctrl+A"}, {{0, 9}}, 4)},
        {"drag", row({"drag 2-6"}, {{2, 6}}, 6)},
        {"a click below the rows clears", row({"click 2", "ctrl 4", "below"}, {}, 4)},
        {"single: Ctrl+click moves it", row({"click 2", "ctrl 5"}, {{5, 5}}, 5, true)},
        {"single: Shift+click moves it", row({"click 2", "shift 5"}, {{5, 5}}, 5, true)},
        {"single: Shift+Down moves it", row({"click 2", "Shift+Down"}, {{3, 3}}, 3, true)},
        {"single: no Ctrl+A", row({"click 2", "Ctrl+A"}, {{2, 2}}, 2, true)},
    };
    for (const auto& [name, c] : cases)
        QTest::newRow(name) << std::get<0>(c) << std::get<1>(c) << std::get<2>(c) << std::get<3>(c);
}

void RowViewTest::selectionFollowsTheListsRules() {
    QFETCH(bool, single);
    QFETCH(QStringList, steps);
    QFETCH(Ranges, selected);
    QFETCH(qint64, current);
    Shown s(10, single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    for (const QString& step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString what = words[0];
        const int n = words.size() > 1 ? words[1].section(QLatin1Char('-'), 0, 0).toInt() : 0;
        if (what == QLatin1String("click")) {
            s.click(n);
        } else if (what == QLatin1String("ctrl")) {
            s.click(n, Qt::ControlModifier);
        } else if (what == QLatin1String("shift")) {
            s.click(n, Qt::ShiftModifier);
        } else if (what == QLatin1String("drag")) {
            const int to = words[1].section(QLatin1Char('-'), 1, 1).toInt();
            s.mouse(QEvent::MouseButtonPress, n, Qt::LeftButton);
            for (int r = n + 1; r <= to; ++r) s.mouse(QEvent::MouseMove, r, Qt::LeftButton);
            s.mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        } else if (what == QLatin1String("below")) {
            QTest::mouseClick(s.view->viewport(), Qt::LeftButton, {},
                              QPoint(5, s.view->rowRect(9).bottom() + 5));
        } else {
            const QKeySequence sequence(what);
            QVERIFY2(sequence.count() == 1, qPrintable(what));
            const QKeyCombination combination = sequence[0];
            s.key(combination.key(), combination.keyboardModifiers());
        }
    }
    QCOMPARE(s.view->selectedRanges(), selected);
    QCOMPARE(s.view->currentRow(), current);
}

void RowViewTest::keysMoveTheCurrentRow_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("page");  // the current row is this many pages down, plus...
    QTest::addColumn<int>("rows");  // ...this many rows
    QTest::newRow("PageDown: a screen of whole rows") << QStringList{"PgDown"} << 1 << 0;
    QTest::newRow("PageDown twice, PageUp") << QStringList{"PgDown", "PgDown", "PgUp"} << 1 << 0;
    QTest::newRow("PageUp stops at the first row") << QStringList{"Down", "PgUp"} << 0 << 0;
    QTest::newRow("Up stops at the first row") << QStringList{"Up"} << 0 << 0;
    QTest::newRow("End, then Home") << QStringList{"End", "Home"} << 0 << 0;
    QTest::newRow("Ctrl+End, Up") << QStringList{"Ctrl+End", "Up"} << 0 << 998;
    QTest::newRow("End, Down stops at the last") << QStringList{"End", "Down"} << 0 << 999;
    QTest::newRow("End, Ctrl+Home") << QStringList{"End", "Ctrl+Home"} << 0 << 0;
}

void RowViewTest::keysMoveTheCurrentRow() {
    QFETCH(QStringList, keys);
    QFETCH(int, page);
    QFETCH(int, rows);
    Shown s(1000);
    const int perPage = s.view->viewport()->height() / s.view->rowHeight();
    for (const QString& k : keys) {
        const QKeyCombination combination = QKeySequence(k)[0];
        s.key(combination.key(), combination.keyboardModifiers());
        // The current row is always in view.
        QVERIFY(s.view->viewport()->rect().contains(s.view->rowRect(s.view->currentRow())));
    }
    QCOMPARE(s.view->currentRow(), page * perPage + rows);
}

// The whole view is arithmetic: the end of a hundred million rows is one key away, and only
// rows on screen are made.
void RowViewTest::aHundredMillionRowsCostOnlyTheRowsOnScreen() {
    constexpr int kRows = 100'000'000;
    Shown s(kRows);
    const int perPage = s.view->viewport()->height() / s.view->rowHeight();
    s.model.asked = 0;
    s.key(Qt::Key_End);
    s.view->viewport()->repaint();
    QCOMPARE(s.view->currentRow(), kRows - 1);
    QCOMPARE(s.view->topRow(), kRows - perPage);
    QCOMPARE(s.view->verticalScrollBar()->maximum(), kRows - perPage);
    QVERIFY(s.view->viewport()->rect().contains(s.view->rowRect(kRows - 1)));
    QVERIFY2(s.model.asked <= 3 * (perPage + 2), qPrintable(QString::number(s.model.asked)));
    QCOMPARE(s.view->rowAt(s.view->rowRect(kRows - 1).center().y()), kRows - 1);

    // Everything selected is one range, cut to marks only when a command asks.
    s.key(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(s.view->selectedRanges(), (Ranges{{0, kRows - 1}}));
    QCOMPARE(s.view->selectedCount(), kRows);
    s.key(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(s.view->topRow(), 0);
}

void RowViewTest::currentRowIsScrolledToLeastOrCentred_data() {
    QTest::addColumn<int>("top");          // the top row before
    QTest::addColumn<int>("target");       // the row made current, as rows from the top row...
    QTest::addColumn<int>("expectedTop");  // ...and the top row after, as rows from the target
    // with P the rows on screen: 100 and 900 stand for "far".
    QTest::newRow("on screen: no scroll") << 500 << 3 << -3;
    QTest::newRow("just below: the least scroll, at the bottom") << 500 << 14 << -11;
    QTest::newRow("just above: the least scroll, at the top") << 500 << -2 << 0;
    QTest::newRow("far below: centred") << 0 << 400 << -6;
    QTest::newRow("far above: centred") << 500 << -400 << -6;
}

void RowViewTest::currentRowIsScrolledToLeastOrCentred() {
    QFETCH(int, top);
    QFETCH(int, target);
    QFETCH(int, expectedTop);
    Shown s(1000);
    // 12 rows on screen in this view: the table's figures are for that.
    QCOMPARE(s.view->viewport()->height() / s.view->rowHeight(), 12);
    s.view->verticalScrollBar()->setValue(top);
    s.view->setCurrentRow(top + target);
    QCOMPARE(s.view->currentRow(), top + target);
    QCOMPARE(s.view->selectedRanges(), (Ranges{{top + target, top + target}}));
    QCOMPARE(s.view->topRow(), top + target + expectedTop);
    // Without the selection: it stays.
    s.view->setCurrentRow(top + target + 1, false);
    QCOMPARE(s.view->selectedRanges(), (Ranges{{top + target, top + target}}));
}

void RowViewTest::leftAndRightScrollSideways() {
    // With the plain delegate the first row is measured for all.
    QStringListModel model({QStringLiteral("long ").repeated(200), QStringLiteral("short")});
    QWidget parent;
    auto* view = new RowView(&parent);
    view->setModel(&model);
    view->resize(300, 200);
    parent.show();
    view->setFocus();
    QCoreApplication::processEvents();
    QScrollBar* across = view->horizontalScrollBar();
    // The range reaches the end of the long line.
    const int wide =
        QFontMetrics(view->font()).horizontalAdvance(QStringLiteral("long ").repeated(200));
    QVERIFY(across->maximum() + view->viewport()->width() >= wide);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->horizontalOffset(), view->sideStep());
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(view->horizontalOffset(), view->sideStep());
    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(view->horizontalOffset(), across->maximum());
    QVERIFY(across->maximum() > 0);
    QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(view->horizontalOffset(), 0);
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(view->horizontalOffset(), 0);
    // Sideways keys leave the current row where it was.
    QCOMPARE(view->currentRow(), 0);
}

// Keys it has no use for (the window's F-keys, Esc) go on to its parent, as a list's do.
void RowViewTest::keysItDoesNotUseGoToItsParent() {
    struct Parent : QWidget {
        void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
        QList<int> keys;
    } parent;
    NumberedRows model(5);
    auto* view = new RowView(&parent);
    view->setModel(&model);
    parent.show();
    view->setFocus();
    for (Qt::Key k : {Qt::Key_F4, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Right, Qt::Key_F5})
        QTest::keyClick(view, k);
    QCOMPARE(parent.keys, (QList<int>{Qt::Key_F4, Qt::Key_Escape, Qt::Key_F5}));
}

void RowViewTest::matchIsPaintedInvertedAndScrolledIntoView() {
    const QString line = QStringLiteral("ab\tcd ").repeated(60) + QStringLiteral("found it") +
                         QStringLiteral(" tail");
    QStringListModel model({line, QStringLiteral("second"), QStringLiteral("last")});
    QWidget parent;
    auto* view = new RowView(&parent);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    view->setPalette(palette);
    view->setModel(&model);
    view->resize(300, 200);
    parent.show();
    QCoreApplication::processEvents();

    const int start = static_cast<int>(line.indexOf(QStringLiteral("found")));
    view->showMatch(0, start, 5);
    QCOMPARE(view->currentRow(), 0);
    QVERIFY(view->match().has_value());
    QCOMPARE(view->match()->start, start);
    // Far along a line with tabs: scrolled sideways so that the match is in view.
    QVERIFY(view->horizontalOffset() > 0);

    // Where the view says the match is, it is dark; the same width just before it is not.
    auto darkShare = [&](const QRect& area) {
        const QImage image = view->viewport()->grab().toImage();
        int dark = 0, all = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x, ++all)
                if (qGray(image.pixel(x, y)) < 60) ++dark;
        return all ? double(dark) / all : 0.0;
    };
    // The selected row is drawn in the highlight colour; take the selection away to see the
    // match alone on the base colour.
    view->clearSelection();
    const QRect row = view->rowRect(0);
    QTextLayout layout(line, view->font());
    layout.beginLayout();
    QTextLine text = layout.createLine();
    text.setLineWidth(1e6);
    layout.endLayout();
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int from = row.x() + margin + static_cast<int>(text.cursorToX(start));
    const int to = row.x() + margin + static_cast<int>(text.cursorToX(start + 5));
    QVERIFY(from >= 0 && to <= view->viewport()->width());
    const QRect match(QPoint(from + 1, row.top() + 1), QPoint(to - 2, row.bottom() - 1));
    QVERIFY2(darkShare(match) > 0.6, qPrintable(QString::number(darkShare(match))));
    QVERIFY(darkShare(match.translated(-match.width() - 4, 0)) < 0.3);
    view->clearMatch();
    QVERIFY(darkShare(match) < 0.3);

    // A change of the rows takes the match away.
    view->setMatch(0, start, 5);
    model.setData(model.index(0), QStringLiteral("other"));
    QVERIFY(!view->match().has_value());
}

void RowViewTest::removedRowsTakeTheirSelectionAlong() {
    Shown s(10);
    s.click(0);
    s.click(3, Qt::ShiftModifier);
    s.click(6, Qt::ControlModifier);
    s.model.removeRow1();
    QCOMPARE(s.view->selectedRanges(), (Ranges{{0, 2}, {5, 5}}));
    QCOMPARE(s.view->currentRow(), 5);
    QCOMPARE(s.view->rowCount(), 9);
    // A reset leaves nothing selected and no current row.
    s.view->setModel(&s.model);
    QCOMPARE(s.view->selectedRanges(), Ranges{});
    QCOMPARE(s.view->currentRow(), -1);
}

QTEST_MAIN(RowViewTest)
#include "row_view_test.moc"
