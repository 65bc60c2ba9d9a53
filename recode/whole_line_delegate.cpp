/*
 * Answers each size request with the size of the model's widest line, so one row is measured
 * however many the list holds.
 */
#include "whole_line_delegate.h"

#include "text_view_model.h"

namespace recode {

WholeLineDelegate::WholeLineDelegate(const TextViewModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(&model) {}

QSize WholeLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const std::int64_t widest = model_ ? model_->widestLine() : -1;
    // -1, from an empty list or a destroyed model, ends the test before model_ is used.
    if (widest < 0 || widest >= model_->rowCount())
        return QStyledItemDelegate::sizeHint(option, index);
    return QStyledItemDelegate::sizeHint(option, model_->index(static_cast<int>(widest)));
}

}  // namespace recode
