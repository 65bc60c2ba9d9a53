#include "hex_view_model.h"

#include <QPalette>
#include <limits>

#include "row_view.h"
#include "text_codec.h"
#include "view_stack.h"

namespace recode {

HexViewModel::HexViewModel(RowView* view, QObject* parent)
    : QAbstractListModel(parent), view_(view) {}

int HexViewModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    std::int64_t n = frozen_ ? frozenCount_ : rows_.rowCount();
    return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}

QVariant HexViewModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.rowCount()) return {};
    thread_local std::string row;
    row.clear();
    rows_.appendRow(index.row(), row);
    if (!cutTold_ && rows_.sourceShrank()) {
        cutTold_ = true;
        EmitAfterPaint(this, &HexViewModel::sourceCut);
    }
    return displayText(row, rows_.rowsAreUtf8());
}

QString HexViewModel::displayText(const std::string& row, bool utf8) {
    // Only the character column can hold bytes below 0x20; the offset and hex columns never do.
    QString text = utf8 ? QString::fromUtf8(row.data(), static_cast<qsizetype>(row.size()))
                        : FromCp1251(row);
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar(0x00B7);
    return text;
}

void HexViewModel::setColor(engine::Rgb color) {
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, QColor(color.red, color.green, color.blue));
    view_->setPalette(pal);
}

void HexViewModel::setVisible(bool visible) {
    if (visible && frozen_) {
        frozen_ = false;
        endResetModel();
    } else if (!visible && !frozen_) {
        beginResetModel();
        frozen_ = true;
        frozenCount_ = rows_.rowCount();
    }
    ShowIfInFront(view_, visible);
}

// As the text view's: a read's new rows are looked at from their start.
void HexViewModel::clear() {
    view_->scrollToStart();
    cutTold_ = false;
    if (frozen_) {
        rows_.clearAddedRows();
        frozenCount_ = 0;
        return;
    }
    beginResetModel();
    rows_.clearAddedRows();
    endResetModel();
}

}  // namespace recode
