#pragma once
// ListBox1 as the engine sees it (engine::TextView) and as Qt shows it (a list model). The lines
// and their selection marks live in one engine LineStore; the view's selection (a few ranges of
// rows) and the marks are copied into each other only at command boundaries, so millions of lines
// stay cheap.

#include <QAbstractListModel>
#include <vector>

#include "line_store.h"
#include "ports.h"

namespace recode {

class RowView;

class TextViewModel : public QAbstractListModel, public engine::TextView {
    Q_OBJECT
  public:
    explicit TextViewModel(RowView* view, QObject* parent = nullptr);

    // QAbstractListModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // engine::TextView
    void setColor(engine::Rgb color) override;
    void setVisible(bool visible) override;
    const std::string& hint() const override { return hint_; }
    void setHint(std::string hint) override { hint_ = std::move(hint); }
    std::int64_t count() const override { return lines_.count(); }
    engine::LineText lineText(std::int64_t i) const override { return lines_.text(i); }
    void replaceLine(std::int64_t i, engine::LineText text) override;
    void appendLine(engine::LineText text) override;
    bool holdFile(const std::shared_ptr<const engine::MappedFile>& file,
                  const std::uint8_t* table = nullptr) override;
    void appendFileLine(engine::LineText text, std::string_view inFile) override;
    void remove(std::int64_t i) override;
    std::int64_t removeSelected() override;
    void clear() override;
    // Puts lines back where they were (an undone cut); see engine::LineStore::insert.
    void insertLines(const std::vector<engine::LineStore::Inserted>& lines);
    bool isSelected(std::int64_t i) const override { return lines_.isSelected(i); }
    void markSelected(std::int64_t i) override { lines_.setSelected(i, true); }
    void clearMarks() { lines_.clearSelection(); }

    // The user's selection into the marks (before a command) and back (after it).
    void selectionToMarks();
    void marksToSelection();

    // The row that shows widest by its count of columns, -1 when the list is empty: the one row
    // that the text view measures for its width. Kept while lines come in; once a removal or a
    // replacement may have narrowed it, it is found again by one pass over the lines when next
    // asked for.
    std::int64_t widestLine() const;

    // Where byte `offset` of line `i` falls in the text the view shows for it (a QString
    // position, as RowView::setMatch takes): the same for a Windows line, less in a UTF-8 line,
    // whose characters take two bytes or more.
    int displayPosition(std::int64_t i, std::size_t offset) const;

    const engine::LineStore& lines() const { return lines_; }
    // How many times the lines were cleared: a read has put a new text in place since the
    // count was taken when it has grown.
    std::uint64_t clears() const { return clears_; }
    // While the engine fills the list it is hidden, and Qt sees a model in reset.
    bool frozen() const { return frozen_; }

  signals:
    // A line kept in the file was shown after another program cut the file (told once per read).
    void sourceCut();

  private:
    void freeze();
    void thaw();
    void noteLine(std::int64_t i) const;
    void noteLine(std::int64_t i, engine::LineText text) const;  // line i is `text`

    RowView* view_;
    engine::LineStore lines_;
    std::string hint_;
    // While the engine fills a hidden list, Qt sees a model in reset and the count it had.
    bool frozen_ = false;
    std::int64_t frozenCount_ = 0;
    mutable std::int64_t widest_ = -1;
    mutable std::size_t widestColumns_ = 0;
    mutable bool widestStale_ = false;
    mutable bool cutTold_ = false;
    std::uint64_t clears_ = 0;
};

}  // namespace recode
