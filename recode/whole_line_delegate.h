#pragma once
// The text view shows every line whole: each row is as wide as the widest line, so no line is
// elided and the horizontal scroll bar reaches the end of the widest one.

#include <QPointer>
#include <QStyledItemDelegate>

namespace recode {

class TextViewModel;

// The row view takes every row's size from one sizeHint call; this answers it with the size of
// the widest line, the only line measured.
class WholeLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    WholeLineDelegate(const TextViewModel& model, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    QPointer<const TextViewModel> model_;  // the window destroys the model before the view
};

}  // namespace recode
