#include "text_view_model.h"

#include <QPalette>
#include <cstring>
#include <limits>

#include "line_operations.h"
#include "row_view.h"
#include "text_codec.h"
#include "utf8_counts.h"
#include "view_stack.h"

namespace recode {

namespace {
int ClampRows(std::int64_t n) {
    return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}

bool HasTab(std::string_view line) {
    return !line.empty() && std::memchr(line.data(), '\t', line.size());
}

// A line as the view shows it: each tab as the blanks up to the next multiple of 8 columns,
// as the tab command turns it (a list would jump to a stop of its own, some 11 letters on).
engine::LineText Shown(engine::LineText text, std::string& expanded) {
    if (!HasTab(text.bytes())) return text;
    engine::ExpandTabs(text, expanded);
    return {expanded, text.form()};
}

// A line's width in columns, near enough to tell the widest line.
std::size_t Columns(engine::LineText text) {
    std::string expanded;
    const std::string_view line = Shown(text, expanded).bytes();
    // A UTF-8 line: the bytes that continue a character take no column, and a CJK character
    // or one beyond the BMP takes two.
    if (!text.wide()) return line.size();
    const engine::Utf8Counts counts = engine::CountUtf8(line);
    return counts.characters + counts.wide;
}

QString ToQString(engine::LineText line) {
    if (line.wide())
        return QString::fromUtf8(line.bytes().data(), static_cast<qsizetype>(line.bytes().size()));
    return FromCp1251(line.bytes());
}
}  // namespace

TextViewModel::TextViewModel(RowView* view, QObject* parent)
    : QAbstractListModel(parent), view_(view) {}

int TextViewModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return ClampRows(frozen_ ? frozenCount_ : lines_.count());
}

// DisplayRole: the line as shown; EditRole: as it is, tabs and all (what Ctrl+C copies).
QVariant TextViewModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() ||
        index.row() >= lines_.count())
        return {};
    const engine::LineText line = lines_.text(index.row());
    if (!cutTold_ && lines_.fileShrank()) {
        cutTold_ = true;
        EmitAfterPaint(this, &TextViewModel::sourceCut);
    }
    if (role == Qt::EditRole) return ToQString(line);
    std::string expanded;
    return ShownLine(Shown(line, expanded));
}

void TextViewModel::setColor(engine::Rgb color) {
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, QColor(color.red, color.green, color.blue));
    view_->setPalette(pal);
}

void TextViewModel::setVisible(bool visible) {
    if (visible)
        thaw();
    else
        freeze();
    ShowIfInFront(view_, visible);
}

void TextViewModel::freeze() {
    if (frozen_) return;
    beginResetModel();
    frozen_ = true;
    frozenCount_ = lines_.count();
}

void TextViewModel::thaw() {
    if (!frozen_) return;
    frozen_ = false;
    endResetModel();
}

int TextViewModel::displayPosition(std::int64_t i, std::size_t offset) const {
    const engine::LineText line = lines_.text(i);
    std::string expanded;
    const engine::LineText before =
        Shown({line.bytes().substr(0, offset), line.form()}, expanded);
    const std::string_view bytes = before.bytes();
    if (!line.wide()) return static_cast<int>(bytes.size());
    return static_cast<int>(
        QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).size());
}

std::int64_t TextViewModel::widestLine() const {
    if (widestStale_) {
        widestStale_ = false;
        widest_ = -1;
        widestColumns_ = 0;
        for (std::int64_t i = 0; i < lines_.count(); ++i) noteLine(i);
    }
    return widest_;
}

void TextViewModel::noteLine(std::int64_t i) const { noteLine(i, lines_.text(i)); }

void TextViewModel::noteLine(std::int64_t i, engine::LineText text) const {
    if (widestStale_) return;  // the next pass finds it
    // No character takes more columns than it has bytes (a CJK one has three for its two), so
    // a line of no more bytes than the widest line's columns and no tab is not wider: most
    // lines of a big file are counted no further.
    const std::string_view bytes = text.bytes();
    if (widest_ >= 0 && bytes.size() <= widestColumns_ && !HasTab(bytes)) return;
    const std::size_t columns = Columns(text);
    if (widest_ < 0 || columns > widestColumns_) {
        widest_ = i;
        widestColumns_ = columns;
    }
}

void TextViewModel::replaceLine(std::int64_t i, engine::LineText text) {
    if (i == widest_ && Columns(text) < widestColumns_) widestStale_ = true;
    lines_.replace(i, text.bytes(), text.form());
    noteLine(i);
    if (frozen_ || i >= std::numeric_limits<int>::max()) return;
    QModelIndex at = index(static_cast<int>(i));
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void TextViewModel::appendLine(engine::LineText text) {
    if (frozen_) {
        lines_.append(text.bytes(), text.form());
        noteLine(lines_.count() - 1);
        return;
    }
    int row = ClampRows(lines_.count());
    beginInsertRows({}, row, row);
    lines_.append(text.bytes(), text.form());
    noteLine(lines_.count() - 1);
    endInsertRows();
}

bool TextViewModel::holdFile(const std::shared_ptr<const engine::MappedFile>& file,
                             const std::uint8_t* table) {
    // Only while the engine fills a hidden list, as every read does.
    if (!frozen_ || lines_.count() > 0) return false;
    lines_.holdFile(file, table);
    cutTold_ = false;
    return true;
}

void TextViewModel::appendFileLine(engine::LineText text, std::string_view inFile) {
    if (!frozen_) {
        appendLine(text);
        return;
    }
    lines_.appendInFile(inFile, text.form());
    // The width is told from the read's copy: the file's page stays untouched.
    noteLine(lines_.count() - 1, text);
}

void TextViewModel::remove(std::int64_t i) {
    if (i == widest_)
        widestStale_ = true;
    else if (i < widest_)
        --widest_;
    if (frozen_) {
        lines_.remove(i);
        frozenCount_ = std::min(frozenCount_, lines_.count());
        return;
    }
    beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
    lines_.remove(i);
    endRemoveRows();
}

std::int64_t TextViewModel::removeSelected() {
    widestStale_ = true;
    if (frozen_) {
        std::int64_t n = lines_.removeSelected();
        frozenCount_ = std::min(frozenCount_, lines_.count());
        return n;
    }
    // The removed lines are scattered; one reset is cheaper than a signal per run of lines.
    beginResetModel();
    std::int64_t n = lines_.removeSelected();
    endResetModel();
    return n;
}

void TextViewModel::insertLines(const std::vector<engine::LineStore::Inserted>& lines) {
    if (lines.empty()) return;
    widestStale_ = true;
    if (frozen_) {
        lines_.insert(lines);
        return;
    }
    beginResetModel();
    lines_.insert(lines);
    endResetModel();
}

// Only a read clears the lines: the new text is looked at from its start, also when the view was
// not in front (the hex view was) and so never saw the rows go.
void TextViewModel::clear() {
    ++clears_;
    view_->scrollToStart();
    widest_ = -1;
    widestColumns_ = 0;
    widestStale_ = false;
    if (frozen_) {
        lines_.clear();
        frozenCount_ = 0;
        return;
    }
    beginResetModel();
    lines_.clear();
    endResetModel();
}

void TextViewModel::selectionToMarks() {
    if (frozen_) return;
    lines_.clearSelection();
    for (const RowView::Range& range : view_->selectedRanges())
        for (std::int64_t row = range.first; row <= range.last && row < lines_.count(); ++row)
            lines_.setSelected(row, true);
}

void TextViewModel::marksToSelection() {
    if (frozen_) return;
    std::vector<RowView::Range> selection;
    if (lines_.selectedCount() > 0) {
        const std::int64_t n = lines_.count();
        for (std::int64_t row = 0; row < n;) {
            if (!lines_.isSelected(row)) {
                ++row;
                continue;
            }
            const std::int64_t first = row;
            while (row < n && lines_.isSelected(row)) ++row;
            selection.push_back({first, row - 1});
        }
    }
    view_->setSelectedRanges(std::move(selection));
}

}  // namespace recode
