#include "text_view_model.h"

#include <QListView>
#include <QPalette>
#include <limits>

#include "text_codec.h"
#include "view_stack.h"

namespace recode {

namespace {
int ClampRows(std::int64_t n) {
    return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}
}  // namespace

TextViewModel::TextViewModel(QListView* view, QObject* parent)
    : QAbstractListModel(parent), view_(view) {}

int TextViewModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return ClampRows(frozen_ ? frozenCount_ : lines_.count());
}

QVariant TextViewModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= lines_.count()) return {};
    return FromCp1251(lines_.line(index.row()));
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

void TextViewModel::replace(std::int64_t i, std::string_view text) {
    lines_.replace(i, text);
    if (frozen_ || i >= std::numeric_limits<int>::max()) return;
    QModelIndex at = index(static_cast<int>(i));
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void TextViewModel::append(std::string_view text) {
    if (frozen_) {
        lines_.append(text);
        return;
    }
    int row = ClampRows(lines_.count());
    beginInsertRows({}, row, row);
    lines_.append(text);
    endInsertRows();
}

void TextViewModel::remove(std::int64_t i) {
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

void TextViewModel::clear() {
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
    QItemSelectionModel* sm = view_->selectionModel();
    if (!sm) return;
    for (const QItemSelectionRange& range : sm->selection()) {
        for (int row = range.top(); row <= range.bottom() && row < lines_.count(); ++row)
            lines_.setSelected(row, true);
    }
}

void TextViewModel::marksToSelection() {
    QItemSelectionModel* sm = view_->selectionModel();
    if (frozen_ || !sm) return;
    QItemSelection selection;
    if (lines_.selectedCount() > 0) {
        const int n = ClampRows(lines_.count());
        for (int row = 0; row < n;) {
            if (!lines_.isSelected(row)) {
                ++row;
                continue;
            }
            int first = row;
            while (row < n && lines_.isSelected(row)) ++row;
            selection.select(index(first), index(row - 1));
        }
    }
    sm->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace recode
