/*
 * Shows a model's rows as a list in which all rows share one height, so positions come from
 * arithmetic and not from data kept per row. Changes mark the layout dirty, and ensureLayout()
 * measures again before the geometry is used. Keys and mouse are turned into a target row and a
 * Move, which moveCurrentTo() applies to selection, current row and scrolling. The selection is a
 * sorted list of committed ranges plus one pending range that still follows the anchor. Painting
 * asks the model and the delegate just for the exposed rows.
 */
#include "row_view.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>
#include <limits>

namespace recode {

namespace {

// A pixel coordinate far off screen, kept where adding a row height cannot overflow.
int ClampToInt(std::int64_t n) {
    return static_cast<int>(std::clamp<std::int64_t>(n, std::numeric_limits<int>::min() / 2,
                                                     std::numeric_limits<int>::max() / 2));
}

// A row number as a scroll bar's value (models count rows in int).
int ScrollValue(std::int64_t row) {
    return static_cast<int>(std::clamp<std::int64_t>(row, 0, std::numeric_limits<int>::max()));
}

// The row's text laid out on one line as the style lays out an item's text (the default tab
// stops included), so that an x found here is where the delegate drew the character.
struct OneLine {
    OneLine(const QString& text, const QFont& font) : layout(text, font) {
        QTextOption option;
        option.setWrapMode(QTextOption::ManualWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        if (line.isValid()) line.setLineWidth(std::numeric_limits<int>::max() / 4);
        layout.endLayout();
    }
    // The line refers to the layout's data, so the two are kept together and the line is used only
    // while this object lives.
    QTextLayout layout;
    QTextLine line;
};

}  // namespace

RowView::RowView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // The fallback for a null delegate; as a child of the view it is deleted with it.
    ownDelegate_ = new QStyledItemDelegate(this);
    delegate_ = ownDelegate_;
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

RowView::~RowView() {
    // Cut before the members are destroyed, so that no signal of the model reaches a view half
    // gone.
    disconnectModel();
}

void RowView::disconnectModel() {
    for (const QMetaObject::Connection& c : connections_) disconnect(c);
    connections_.clear();
}

void RowView::setModel(QAbstractItemModel* model) {
    disconnectModel();
    model_ = model;
    // The previous model may have been left in the middle of a reset, whose end will no longer be
    // heard.
    resetting_ = false;
    if (model) {
        connections_ = {
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                    &RowView::modelAboutToReset),
            connect(model, &QAbstractItemModel::modelReset, this, &RowView::modelWasReset),
            connect(model, &QAbstractItemModel::rowsInserted, this, &RowView::rowsWereInserted),
            connect(model, &QAbstractItemModel::rowsRemoved, this, &RowView::rowsWereRemoved),
            connect(model, &QAbstractItemModel::dataChanged, this, &RowView::dataWasChanged),
            connect(model, &QAbstractItemModel::layoutChanged, this, &RowView::modelWasReset),
            connect(model, &QObject::destroyed, this, [this] { setModel(nullptr); }),
        };
    }
    // Row numbers of the old model mean nothing in the new one, so the current row, selection and
    // match are dropped as after a reset.
    modelWasReset();
}

void RowView::setItemDelegate(QAbstractItemDelegate* delegate) {
    delegate_ = delegate ? delegate : ownDelegate_;
    invalidateLayout();
}

void RowView::setSelectionMode(QAbstractItemView::SelectionMode mode) {
    // Every mode other than SingleSelection is handled as extended selection.
    extended_ = mode != QAbstractItemView::SingleSelection;
    clearSelection();
}

// ---- layout: everything follows from the row height and the row count

std::int64_t RowView::rowCount() const {
    ensureLayout();
    return rows_;
}

int RowView::rowHeight() const {
    ensureLayout();
    return rowHeight_;
}

std::int64_t RowView::topRow() const {
    ensureLayout();
    return verticalScrollBar()->value();
}

// Counts whole rows only: a height of 105 with rows of 20 gives 5. At least 1, so that paging
// moves on even in a very low view. It does not call ensureLayout(), because updateScrollBars()
// uses it from inside that call; other callers have the layout ready first.
int RowView::fullRowsOnScreen() const {
    return std::max(1, viewport()->height() / rowHeight_);
}

QRect RowView::rowRect(std::int64_t row) const {
    ensureLayout();
    // Reckoned in 64 bits: 200,000,000 rows of 20 pixels make 4,000,000,000, more than an int
    // holds.
    const std::int64_t y = (row - verticalScrollBar()->value()) * rowHeight_;
    return QRect(-horizontalScrollBar()->value(), ClampToInt(y),
                 std::max(rowWidth_, viewport()->width()), rowHeight_);
}

std::int64_t RowView::rowAt(int y) const {
    ensureLayout();
    // Division rounds toward zero, so a y above the viewport is rounded away from it by hand: with
    // a row height of 10, y = -1 and y = -10 both give step -1, and y = -11 gives -2.
    const int step = y >= 0 ? y / rowHeight_ : -((-y + rowHeight_ - 1) / rowHeight_);
    const std::int64_t row = verticalScrollBar()->value() + step;
    return row >= 0 && row < rows_ ? row : -1;
}

void RowView::invalidateLayout() {
    layoutDirty_ = true;
    viewport()->update();
    // The scroll bars follow without waiting for a paint; a change of many rows comes to one.
    if (layoutQueued_) return;
    layoutQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before measuring, so that a change arriving from then on can queue another
            // call.
            layoutQueued_ = false;
            // A hidden view stays dirty, and showEvent() measures it.
            if (isVisible()) ensureLayout();
        },
        Qt::QueuedConnection);
}

// Const because the getters call it; what it fills is a cache of the model, the font and the
// delegate's answer.
void RowView::ensureLayout() const {
    if (!layoutDirty_) return;
    // Cleared before measuring: a scroll bar that appears resizes the viewport, and resizeEvent()
    // comes back here. With the flag still set that would measure again from within.
    layoutDirty_ = false;
    // Between the two signals of a reset the view counts no rows and does not ask the model for
    // any.
    rows_ = model_ && !resetting_ ? model_->rowCount() : 0;
    rowHeight_ = std::max(1, fontMetrics().height());
    rowWidth_ = 0;
    if (rows_ > 0) {
        // One row speaks for all (the text view's delegate answers with its widest line).
        const QSize size = delegate_->sizeHint(viewOption(), model_->index(0, 0));
        rowHeight_ = std::max(1, size.height());
        rowWidth_ = std::max(0, size.width());
    }
    updateScrollBars();
}

void RowView::updateScrollBars() const {
    const int full = fullRowsOnScreen();
    QScrollBar* down = verticalScrollBar();
    // The value is the number of the top row, not a pixel. With 1000 rows and 40 on screen the
    // range is 0 to 960, where the last row is fully in view; with fewer rows than fit, the
    // difference is negative and becomes 0.
    down->setRange(0, ScrollValue(rows_ - full));
    down->setPageStep(full);
    down->setSingleStep(1);
    QScrollBar* across = horizontalScrollBar();
    across->setRange(0, std::max(0, rowWidth_ - viewport()->width()));
    across->setPageStep(viewport()->width());
    across->setSingleStep(sideStep());
}

int RowView::sideStep() const {
    return std::max(1, 4 * fontMetrics().averageCharWidth());
}

QStyleOptionViewItem RowView::viewOption() const {
    // As a list view prepares its items.
    QStyleOptionViewItem option;
    option.initFrom(this);
    // States that differ between rows are left out here; paintEvent() adds focus and selection to
    // its copy for each row.
    option.state &= ~QStyle::State_MouseOver;
    if (!hasFocus()) option.state &= ~QStyle::State_Active;
    option.state &= ~QStyle::State_HasFocus;
    option.font = font();
    const int icon = style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, this);
    option.decorationSize = QSize(icon, icon);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Every row is as wide as the widest: none is cut short.
    option.textElideMode = Qt::ElideNone;
    option.showDecorationSelected =
        style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, this);
    option.locale = locale();
    option.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    option.widget = this;
    return option;
}

// ---- painting

void RowView::paintEvent(QPaintEvent* event) {
    ensureLayout();
    if (rows_ == 0) return;
    QPainter painter(viewport());
    const QStyleOptionViewItem base = viewOption();
    const std::int64_t top = verticalScrollBar()->value();
    const QRect area = event->rect();
    // Only rows that the exposed area touches are drawn. With top row 100 and a row height of 20,
    // an area from y 45 to 90 gives rows 102 to 104.
    const std::int64_t first = top + std::max(0, area.top()) / rowHeight_;
    const std::int64_t last = std::min(rows_ - 1, top + std::max(0, area.bottom()) / rowHeight_);
    const bool focus = hasFocus() && current_ >= 0;
    const int width = std::max(rowWidth_, viewport()->width());
    const int left = -horizontalScrollBar()->value();
    for (std::int64_t row = first; row <= last; ++row) {
        QStyleOptionViewItem option = base;
        option.rect = QRect(left, static_cast<int>((row - top) * rowHeight_), width, rowHeight_);
        if (isSelected(row)) option.state |= QStyle::State_Selected;
        if (focus && row == current_) option.state |= QStyle::State_HasFocus;
        if (isEnabled()) option.palette.setCurrentColorGroup(QPalette::Normal);
        const QModelIndex index = model_->index(static_cast<int>(row), 0);
        delegate_->paint(&painter, option, index);
        // Drawn after the delegate, since it covers part of what the delegate has just painted.
        if (match_ && match_->row == row) paintMatch(painter, option, index);
    }
}

int RowView::textMargin() const {
    // The style's margin on either side of an item's text.
    return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

// Lays the row's text out again and asks which character lies under x. The row's left edge is
// negative when scrolled sideways, so subtracting it accounts for the scrolling. An x left of the
// text gives 0, one beyond it the text's length.
int RowView::columnAt(std::int64_t row, int x) const {
    if (!model_ || row < 0 || row >= rows_) return 0;
    const QString text = model_->index(static_cast<int>(row), 0).data(Qt::DisplayRole).toString();
    OneLine one(text, font());
    if (!one.line.isValid()) return 0;
    const int left = rowRect(row).x() + textMargin();
    return std::clamp(one.line.xToCursor(x - left, QTextLine::CursorOnCharacter), 0,
                      static_cast<int>(text.size()));
}

void RowView::setColumn(int column) {
    if (column == column_) return;
    // Stored before the signal, so a handler that asks for the column gets the new one.
    column_ = column;
    emit currentColumnChanged(column);
}

// Measured from the row's left edge, with no regard to horizontal scrolling; revealSpan() compares
// it with the scroll offset.
int RowView::textX(const QString& text, int position) const {
    OneLine one(text, font());
    if (!one.line.isValid()) return textMargin();
    return textMargin() + static_cast<int>(one.line.cursorToX(position));
}

void RowView::paintMatch(QPainter& painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    // The match is stored unchecked and fitted to the text only here: in a text of 10 characters,
    // start 8 with length 5 covers 8 to 10. If nothing is left, nothing is drawn.
    const int start = std::clamp(match_->start, 0, static_cast<int>(text.size()));
    const int end =
        std::clamp(match_->start + match_->length, start, static_cast<int>(text.size()));
    if (start == end) return;
    OneLine one(text, option.font);
    if (!one.line.isValid()) return;
    const int x0 = option.rect.x() + textMargin();
    const int from = x0 + static_cast<int>(one.line.cursorToX(start));
    // In right-to-left text the end can lie left of the start, hence the min and max below. The
    // right edge of a QRect built from two points is inclusive: 30 to 50 covers pixels 30 to 49.
    const int to = x0 + static_cast<int>(one.line.cursorToX(end));
    const QRect span(QPoint(std::min(from, to), option.rect.top()),
                     QPoint(std::max(from, to) - 1, option.rect.bottom()));
    // Inverted: it shows on every colour of F5 and on a selected row alike.
    painter.save();
    painter.fillRect(span, option.palette.color(QPalette::Text));
    // The whole line is drawn again in the background colour, but the clip lets only the span
    // through. Drawing the matched characters alone could shift them, as tabs and shaping depend
    // on the text around them.
    painter.setClipRect(span);
    painter.setPen(option.palette.color(QPalette::Base));
    const qreal y = option.rect.top() + (option.rect.height() - one.line.height()) / 2;
    one.layout.draw(&painter, QPointF(x0, y));
    painter.restore();
}

void RowView::scrollContentsBy(int, int) {
    // The vertical distance comes in rows and not in pixels, so the old picture is not shifted;
    // everything is repainted.
    viewport()->update();
}

void RowView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    ensureLayout();
    // ensureLayout() does nothing when the layout is clean, yet page steps and ranges depend on
    // the viewport's size, so they are set again in any case.
    updateScrollBars();
}

void RowView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // The scroll bars settle before the first paint, not during it.
    ensureLayout();
}

void RowView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
            // Font and style decide the row height and width, so these two need measuring again;
            // the changes below only alter colours and need a repaint.
            invalidateLayout();
            break;
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
        case QEvent::ActivationChange:
            viewport()->update();
            break;
        default:
            break;
    }
}

// ---- the model's changes

void RowView::modelAboutToReset() {
    resetting_ = true;
    dragging_ = false;
    // Only marked dirty: whoever asks for the geometry before the reset ends gets zero rows.
    layoutDirty_ = true;
}

void RowView::modelWasReset() {
    resetting_ = false;
    // -1 stands for no row. The current row and column change here without their signals.
    current_ = anchor_ = -1;
    column_ = 0;
    committed_.clear();
    pending_.reset();
    match_.reset();
    dragging_ = false;
    invalidateLayout();
}

// Moves everything that is kept by row number, so that it stays with the same content.
void RowView::rowsWereInserted(const QModelIndex& parent, int first, int last) {
    if (parent.isValid()) return;
    const std::int64_t n = last - first + 1;
    // With the pending range committed there is just one list to shift; the anchor is kept, so a
    // later extension still starts from it.
    commitPending();
    std::vector<Range> moved;
    for (Range r : committed_) {
        if (r.last < first) {
            moved.push_back(r);
        } else if (r.first >= first) {
            moved.push_back({r.first + n, r.last + n});
        } else {
            // Rows inserted inside a range split it and are not selected themselves: 2 rows
            // inserted at 5 turn 3..8 into 3..4 and 7..10.
            moved.push_back({r.first, first - 1});
            moved.push_back({first + n, r.last + n});
        }
    }
    committed_ = std::move(moved);
    // A missing current row or anchor is -1, which is below any `first` and so stays as it is.
    if (current_ >= first) current_ += n;
    if (anchor_ >= first) anchor_ += n;
    if (match_ && match_->row >= first) match_->row += n;
    invalidateLayout();
}

void RowView::rowsWereRemoved(const QModelIndex& parent, int first, int last) {
    if (parent.isValid()) return;
    const std::int64_t n = last - first + 1;
    commitPending();
    // Taken out under the old numbering; only then are the ranges below moved up. Removing 4..5
    // from a list with 2..3 and 6..8 selected moves the second to 4..6, and addRange() joins both
    // into 2..6.
    removeRange(committed_, {first, last});
    // The ranges on either side of the removed rows may now touch.
    std::vector<Range> joined;
    for (Range r : committed_)
        addRange(joined, r.first > last ? Range{r.first - n, r.last - n} : r);
    committed_ = std::move(joined);
    const std::int64_t rows = model_ ? model_->rowCount() : 0;
    // A row that was removed hands over to the one now in its place, or to the last row if there
    // is none: removing 6..7 of 8 rows leaves 6, and row 7 becomes min(6, 5) = 5. With no rows
    // left the result is -1.
    auto follow = [&](std::int64_t& row) {
        if (row > last)
            row -= n;
        else if (row >= first)
            row = std::min<std::int64_t>(first, rows - 1);
    };
    follow(current_);
    follow(anchor_);
    // A match below the removed rows is dropped as well, not moved along.
    if (match_ && match_->row >= first) match_.reset();
    invalidateLayout();
}

void RowView::dataWasChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    // The match holds character positions of the old text, which need not fit the new one. The
    // selection stays, as the rows are the same.
    if (match_ && match_->row >= topLeft.row() && match_->row <= bottomRight.row()) match_.reset();
    // A row may have grown wider than the one measured.
    invalidateLayout();
}

// ---- current row and scrolling

void RowView::scrollToRow(std::int64_t row) {
    ensureLayout();
    if (row < 0 || row >= rows_) return;
    const std::int64_t full = fullRowsOnScreen();
    const std::int64_t top = verticalScrollBar()->value();
    std::int64_t newTop = top;
    // A row up to a screenful away is brought just to the nearer edge, one further off to the
    // middle. With top 100 and 40 rows on screen, row 90 gives top 90, row 150 gives 111, and row
    // 500 gives 480.
    if (row < top)
        newTop = top - row <= full ? row : row - full / 2;
    else if (row >= top + full)
        newTop = row - (top + full - 1) <= full ? row - full + 1 : row - full / 2;
    verticalScrollBar()->setValue(ScrollValue(newTop));
}

void RowView::scrollToStart() {
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void RowView::setCurrentRow(std::int64_t row, bool select) {
    ensureLayout();
    // A row outside the model changes nothing and sends no signal.
    if (row < 0 || row >= rows_) return;
    moveCurrentTo(row, select ? Move::Select : Move::Keep);
}

// The single place where keys, mouse and setCurrentRow() change the current row. `how` says what
// becomes of the selection; the scrolling, the repaint and the signal are the same for all.
void RowView::moveCurrentTo(std::int64_t row, Move how) {
    if (extended_) {
        switch (how) {
            case Move::Select:
                // The old selection goes, and the new row is pending, so that a following Extend
                // can stretch it from the anchor.
                committed_.clear();
                pending_ = Range{row, row};
                anchor_ = row;
                break;
            case Move::Extend:
                // The pending range is replaced on each step while committed ranges stay: from
                // anchor 10, extending to 14 and then to 7 selects 10..14 and then 7..10. Without
                // an anchor it starts from the current row.
                if (anchor_ < 0) anchor_ = current_ >= 0 ? current_ : row;
                pending_ = Range{std::min(anchor_, row), std::max(anchor_, row)};
                break;
            case Move::Keep:
                // The anchor is about to move, so the range that hung on it is made permanent
                // first.
                commitPending();
                anchor_ = row;
                break;
            case Move::Toggle:
                // Committed first, so that a row which is selected only through the pending range
                // can be taken out as well. Toggling 5 in 3..8 leaves 3..4 and 6..8.
                commitPending();
                if (isSelected(row))
                    removeRange(committed_, {row, row});
                else
                    addRange(committed_, {row, row});
                anchor_ = row;
                break;
        }
    } else if (how == Move::Toggle && isSelected(row)) {
        // In single selection a toggle on the selected row leaves none selected.
        committed_.clear();
        pending_.reset();
    } else if (how != Move::Keep) {
        // In single selection Extend acts like Select, so there is at most one row in the range.
        committed_.clear();
        pending_ = Range{row, row};
        anchor_ = row;
    }
    const bool moved = row != current_;
    current_ = row;
    scrollToRow(row);
    viewport()->update();
    // Sent last, when selection, current row and scroll position already agree, so a handler may
    // ask for any of them or move on from here.
    if (moved) emit currentRowChanged(row);
}

int RowView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

void RowView::setHorizontalOffset(int pixels) {
    ensureLayout();
    horizontalScrollBar()->setValue(pixels);
}

void RowView::revealSpan(std::int64_t row, int start, int length) {
    ensureLayout();
    if (row < 0 || row >= rows_) return;
    const QString text = model_->index(static_cast<int>(row), 0).data(Qt::DisplayRole).toString();
    // Moves sideways only as far as needed. With offset 0, width 400 and room 20, a span from 500
    // to 560 gives 560 + 20 - 400 = 180. A span too wide for the view, or one that begins left of
    // it, is shown from its start.
    const int from = textX(text, std::clamp(start, 0, static_cast<int>(text.size())));
    const int to = textX(text, std::clamp(start + length, 0, static_cast<int>(text.size())));
    const int offset = horizontalOffset();
    const int width = viewport()->width();
    // A little room around it, so that the text before and after shows where it stands.
    const int room = std::min(sideStep(), width / 4);
    if (to - from + 2 * room > width || from - room < offset)
        setHorizontalOffset(from - room);
    else if (to + room > offset + width)
        setHorizontalOffset(to + room - width);
}

// ---- the match

void RowView::setMatch(std::int64_t row, int start, int length) {
    match_ = Match{row, start, length};
    viewport()->update();
}

void RowView::clearMatch() {
    if (!match_) return;
    match_.reset();
    viewport()->update();
}

std::optional<RowView::Match> RowView::match() const {
    return match_;
}

void RowView::showMatch(std::int64_t row, int start, int length) {
    setCurrentRow(row);
    setColumn(start);
    // Set after the current row has moved, so a handler of currentRowChanged that clears the
    // previous match does not take away this one.
    setMatch(row, start, length);
    revealSpan(row, start, length);
}

// ---- the selection

void RowView::addRange(std::vector<Range>& ranges, Range r) {
    // Ranges that touch or overlap r become one with it.
    auto from =
        std::lower_bound(ranges.begin(), ranges.end(), r.first,
                         [](const Range& a, std::int64_t first) { return a.last + 1 < first; });
    // The ranges are sorted, and a gap of at least one row lies between neighbours; the binary
    // search relies on it, and the merge keeps it. Adding 5..7 to 2..4 and 8..9 touches both and
    // leaves the one range 2..9.
    auto to = from;
    while (to != ranges.end() && to->first <= r.last + 1) {
        r.first = std::min(r.first, to->first);
        r.last = std::max(r.last, to->last);
        ++to;
    }
    // erase() returns the place where the merged range belongs, so the order holds without
    // sorting.
    from = ranges.erase(from, to);
    ranges.insert(from, r);
}

void RowView::removeRange(std::vector<Range>& ranges, Range r) {
    std::vector<Range> kept;
    // One more than before is enough: only a range that sticks out on both sides of r becomes two,
    // and there can be just one of those.
    kept.reserve(ranges.size() + 1);
    for (Range a : ranges) {
        if (a.last < r.first || a.first > r.last) {
            kept.push_back(a);
            continue;
        }
        if (a.first < r.first) kept.push_back({a.first, r.first - 1});
        if (a.last > r.last) kept.push_back({r.last + 1, a.last});
    }
    ranges = std::move(kept);
}

void RowView::commitPending() {
    // Goes through addRange(), since the pending range may overlap committed ones.
    if (pending_) addRange(committed_, *pending_);
    pending_.reset();
}

bool RowView::isSelected(std::int64_t row) const {
    if (pending_ && row >= pending_->first && row <= pending_->last) return true;
    // A binary search, as painting asks this for each row drawn. It finds the first range that
    // ends at or after the row: with 2..4 and 8..9, row 6 finds 8..9, which begins too late.
    auto it = std::lower_bound(committed_.begin(), committed_.end(), row,
                               [](const Range& a, std::int64_t r) { return a.last < r; });
    return it != committed_.end() && it->first <= row;
}

std::vector<RowView::Range> RowView::selectedRanges() const {
    // Merged in a copy, so asking does not end an extension in progress.
    std::vector<Range> ranges = committed_;
    if (pending_) addRange(ranges, *pending_);
    return ranges;
}

void RowView::setSelectedRanges(std::vector<Range> ranges) {
    committed_.clear();
    pending_.reset();
    // The given ranges may overlap or come in any order; adding them one by one restores the
    // sorted, separate form. Reversed ones are skipped.
    for (Range r : ranges)
        if (r.first <= r.last) addRange(committed_, r);
    viewport()->update();
}

std::int64_t RowView::selectedCount() const {
    std::int64_t n = 0;
    // Counted over the merged ranges, so a row in both the pending and a committed range counts
    // once.
    for (Range r : selectedRanges()) n += r.last - r.first + 1;
    return n;
}

void RowView::selectRows(std::int64_t first, std::int64_t last) {
    // Adds to the selection; the current row and the anchor stay where they are.
    commitPending();
    addRange(committed_, {std::max<std::int64_t>(0, first), last});
    viewport()->update();
}

void RowView::clearSelection() {
    // The anchor and the current row survive, so a later Shift movement still extends from the
    // same place.
    committed_.clear();
    pending_.reset();
    viewport()->update();
}

void RowView::selectAll() {
    ensureLayout();
    committed_.clear();
    pending_.reset();
    // One range whatever the number of rows, so selecting millions costs no more than selecting a
    // few.
    if (rows_ > 0) committed_.push_back({0, rows_ - 1});
    viewport()->update();
}

QString RowView::selectedText() const {
    if (!model_) return {};
    auto rowText = [this](std::int64_t r) {
        const QModelIndex row = model_->index(static_cast<int>(r), 0);
        // A model can offer other text for copying than it displays. HexViewModel answers only the
        // display role, so its rows are copied as shown.
        const QVariant text = row.data(Qt::EditRole);
        return text.isValid() ? text.toString() : row.data(Qt::DisplayRole).toString();
    };
#ifdef Q_OS_WIN
    const QString lineEnd = QStringLiteral("\r\n");
#else
    const QString lineEnd = QStringLiteral("\n");
#endif
    std::vector<Range> ranges = selectedRanges();
    // With nothing selected the current row is taken instead.
    if (ranges.empty() && current_ >= 0 && current_ < rowCount()) ranges.push_back({current_, current_});
    QString out;
    // A flag and not a test for empty text: when the first row is an empty line, its line end must
    // still be written.
    bool first = true;
    for (const Range& r : ranges)
        for (std::int64_t row = r.first; row <= r.last && row < rowCount(); ++row) {
            if (!first) out += lineEnd;
            first = false;
            out += rowText(row);
        }
    return out;
}

void RowView::copySelection() const {
    const QString text = selectedText();
    // An empty text can come from a selected empty line and is then copied. Only without both a
    // selection and a current row is the clipboard left as it was.
    if (text.isEmpty() && selectedCount() == 0 && current_ < 0) return;
    QApplication::clipboard()->setText(text);
}

// ---- keys and mouse

void RowView::keyPressEvent(QKeyEvent* event) {
    ensureLayout();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    // In single selection this key is not used here and falls through to the ignored ones at the
    // end.
    if (event->matches(QKeySequence::SelectAll) && extended_) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier)) {
        copySelection();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            QScrollBar* across = horizontalScrollBar();
            const bool left = event->key() == Qt::Key_Left;
            // With Ctrl the view jumps to the far left or right, otherwise it moves by one step;
            // the scroll bar keeps the value in its range.
            if (control)
                across->setValue(left ? across->minimum() : across->maximum());
            else
                across->setValue(across->value() + (left ? -sideStep() : sideStep()));
            return;
        }
        case Qt::Key_Space:
            // Ctrl+Space turns the current row's selection over; Space adds it.
            if (current_ < 0) return;
            if (control)
                moveCurrentTo(current_, Move::Toggle);
            else if (extended_)
                selectRows(current_, current_);
            else
                moveCurrentTo(current_, Move::Select);
            return;
        default:
            break;
    }
    // First worked out without regard to the limits, then clamped: PageDown near the end lands on
    // the last row. The clamp needs at least one row, hence the check before it.
    std::int64_t target = current_;
    const std::int64_t page = fullRowsOnScreen();
    switch (event->key()) {
        case Qt::Key_Up:
            --target;
            break;
        case Qt::Key_Down:
            ++target;
            break;
        case Qt::Key_PageUp:
            target -= page;
            break;
        case Qt::Key_PageDown:
            target += page;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = rows_ - 1;
            break;
        default:
            // F-keys, Esc and the rest are the window's.
            event->ignore();
            return;
    }
    if (rows_ == 0) return;
    // With no current row yet, any movement starts at the first.
    if (current_ < 0) target = 0;
    target = std::clamp<std::int64_t>(target, 0, rows_ - 1);
    // Ctrl goes before Shift: with both held, the current row moves and the selection is kept.
    moveCurrentTo(target, control ? Move::Keep : (shift ? Move::Extend : Move::Select));
}

void RowView::mousePressEvent(QMouseEvent* event) {
    ensureLayout();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    const std::int64_t row = rowAt(event->position().toPoint().y());
    if (row < 0) {
        // A click below the last row clears the selection, as in a list.
        if (!shift && !control && event->button() == Qt::LeftButton) clearSelection();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // On a selected row the selection stays; elsewhere as a click.
        moveCurrentTo(row, isSelected(row) ? Move::Keep : Move::Select);
        setColumn(columnAt(row, event->position().toPoint().x()));
        return;
    }
    // Here Shift goes before Ctrl, so with both held the range is extended and not toggled.
    moveCurrentTo(row, shift ? Move::Extend : (control ? Move::Toggle : Move::Select));
    setColumn(columnAt(row, event->position().toPoint().x()));
    // A drag extends from the anchor, which would select again the row a Ctrl click has just
    // toggled off; so a plain Ctrl click starts none.
    dragging_ = !control || shift;
}

void RowView::mouseMoveEvent(QMouseEvent* event) {
    // A drag counts only while the left button is down, even if its release was never delivered
    // here.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton) || rows_ == 0) return;
    const int y = event->position().toPoint().y();
    const std::int64_t top = verticalScrollBar()->value();
    std::int64_t row;
    if (y < 0)
        row = top - 1;  // above the rows: one more scrolls into view
    else if (y >= viewport()->height())
        row = top + fullRowsOnScreen();
    else
        row = top + y / rowHeight_;
    row = std::clamp<std::int64_t>(row, 0, rows_ - 1);
    // Small movements within one row neither repaint nor scroll.
    if (row == current_) return;
    moveCurrentTo(row, Move::Extend);
}

void RowView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
}

void RowView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // As in a list: the first row becomes current (not selected) when the keyboard brings the
    // focus, so that the keys have a row to start from.
    ensureLayout();
    // Set directly, without a signal or scrolling. A mouse press chooses its own row, so focus by
    // mouse leaves this alone.
    if (current_ < 0 && rows_ > 0 && event->reason() != Qt::MouseFocusReason) current_ = 0;
    viewport()->update();
}

void RowView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // The focus frame is drawn only while the view has the focus, so the current row has to be
    // painted again without it.
    viewport()->update();
}

}  // namespace recode
