#pragma once
// The text and hex views: a list of rows of one height, drawn from a list model by arithmetic.
// Row n lies at n times the row height, so opening a file of a hundred million lines, bringing a
// view to the front or scrolling to its end costs the same as for ten lines: only the rows on
// screen are asked for their text, and one row (the delegate's choice) for its size. The
// selection is a short list of row ranges, not a flag per row.
//
// It behaves as the list views did: a current row with the focus frame, the toolkit's extended
// selection (click, Ctrl+click, Shift+click, drag, Shift with the movement keys, Ctrl+A) or a
// single one, Up/Down, PageUp/PageDown, Home/End (Ctrl: the current row moves, the selection
// stays), Ctrl+C (Ctrl+Insert) copies the selected rows. Left/Right scroll a long line sideways, Ctrl+Left and
// Ctrl+Right to its start and end. Keys it has no use for go on to its parent.

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <vector>

class QAbstractItemModel;
class QAbstractItemDelegate;
class QPainter;
class QStyleOptionViewItem;

namespace recode {

class RowView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit RowView(QWidget* parent = nullptr);
    ~RowView() override;

    // The rows: column 0 of a list model, painted and measured by the delegate. The view owns
    // neither; without a delegate of its own it uses a QStyledItemDelegate.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return model_; }
    void setItemDelegate(QAbstractItemDelegate* delegate);
    // SingleSelection or ExtendedSelection (the others are taken as ExtendedSelection).
    void setSelectionMode(QAbstractItemView::SelectionMode mode);

    std::int64_t rowCount() const;
    int rowHeight() const;
    // Row `row`'s rectangle in the viewport (as wide as the widest row, at least the viewport),
    // wherever it is; the row under a point of the viewport, -1 below the last row.
    QRect rowRect(std::int64_t row) const;
    std::int64_t rowAt(int y) const;
    std::int64_t topRow() const;

    // The current row (-1: none), which carries the focus frame and from which keys move.
    std::int64_t currentRow() const { return current_; }
    // The character of the current row that the last click or found match fell on, from 0.
    int currentColumn() const { return column_; }
    // Makes `row` current, selected alone unless `select` is false (then the selection stays),
    // and scrolls it into view: no scroll if it is on screen, the least scroll if it is within a
    // page of the screen, else centred.
    void setCurrentRow(std::int64_t row, bool select = true);
    void scrollToRow(std::int64_t row);
    // Back to the first row and the rows' left edge, as a new text is looked at.
    void scrollToStart();

    // The selection as ranges of rows [first, last], ascending and apart.
    struct Range {
        std::int64_t first;
        std::int64_t last;
        bool operator==(const Range&) const = default;
    };
    std::vector<Range> selectedRanges() const;
    void setSelectedRanges(std::vector<Range> ranges);
    bool isSelected(std::int64_t row) const;
    std::int64_t selectedCount() const;
    void selectRows(std::int64_t first, std::int64_t last);
    void clearSelection();
    void selectAll();
    // The selected rows (the current one when none is), in order, as text: each as the model
    // has it apart from how it shows it (EditRole: a text line with its tabs), else as shown;
    // one line end after each but the last.
    QString selectedText() const;
    void copySelection() const;

    // A found match: `length` characters from `start` of the row's text as the view shows it
    // (the model's DisplayRole; characters are QString's UTF-16 units), painted inverted (the
    // view's text colour behind, its base colour on it). One at a time; a change of the rows
    // takes it away.
    struct Match {
        std::int64_t row = -1;
        int start = 0;
        int length = 0;
    };
    void setMatch(std::int64_t row, int start, int length);
    void clearMatch();
    std::optional<Match> match() const;
    // setMatch, then the row made current (selected alone) and scrolled to, and the span
    // scrolled sideways into view.
    void showMatch(std::int64_t row, int start, int length);

    // How far the rows are scrolled sideways, in pixels (the horizontal scroll bar's value).
    int horizontalOffset() const;
    void setHorizontalOffset(int pixels);
    // Scrolls sideways, as little as it takes, so that the characters [start, start + length)
    // of `row` are in view (their start first, if they are wider than the view).
    void revealSpan(std::int64_t row, int start, int length);
    // The step of Left and Right, in pixels: four average characters of the font.
    int sideStep() const;

  signals:
    void currentRowChanged(qint64 row);
    void currentColumnChanged(int column);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    enum class Move { Select, Extend, Keep, Toggle };
    void moveCurrentTo(std::int64_t row, Move how);
    void disconnectModel();
    void rowsChanged();
    void modelAboutToReset();
    void modelWasReset();
    void rowsWereInserted(const QModelIndex& parent, int first, int last);
    void rowsWereRemoved(const QModelIndex& parent, int first, int last);
    void dataWasChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // Row height, row width and scroll ranges, from the delegate's size of one row; done when
    // next needed after the rows, the font or the style changed.
    void ensureLayout() const;
    void invalidateLayout();
    void updateScrollBars() const;
    int fullRowsOnScreen() const;
    QStyleOptionViewItem viewOption() const;
    // The x of character `position` of the row's text, from the left of its rectangle.
    int textX(const QString& text, int position) const;
    int textMargin() const;
    // The character of `row`'s text under x (viewport coordinates).
    int columnAt(std::int64_t row, int x) const;
    void setColumn(int column);
    void paintMatch(QPainter& painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const;
    void commitPending();
    static void addRange(std::vector<Range>& ranges, Range r);
    static void removeRange(std::vector<Range>& ranges, Range r);

    QPointer<QAbstractItemModel> model_;
    QAbstractItemDelegate* delegate_ = nullptr;
    QAbstractItemDelegate* ownDelegate_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
    bool extended_ = true;
    bool resetting_ = false;  // between the model's begin and end of a reset: no row is read

    std::int64_t current_ = -1;
    std::int64_t anchor_ = -1;
    int column_ = 0;  // where Shift+click and Shift with a movement key extend from
    // The selection: ranges made final, and the range from the anchor that Shift still moves.
    std::vector<Range> committed_;
    std::optional<Range> pending_;
    bool dragging_ = false;
    std::optional<Match> match_;

    mutable bool layoutDirty_ = true;
    bool layoutQueued_ = false;
    mutable int rowHeight_ = 1;
    mutable int rowWidth_ = 0;
    mutable std::int64_t rows_ = 0;
};

}  // namespace recode
