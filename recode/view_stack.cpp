#include "view_stack.h"

#include <QStackedLayout>
#include <QWidget>

namespace recode {

void ShowIfInFront(QWidget* view, bool visible) {
    if (!visible) {
        view->hide();
        return;
    }
    auto* stack = view->parentWidget()
                      ? qobject_cast<QStackedLayout*>(view->parentWidget()->layout())
                      : nullptr;
    if (!stack) {
        // Not (yet) stacked: nothing hides it but the engine.
        view->show();
        return;
    }
    if (stack->currentWidget() == view) view->show();
}

}  // namespace recode
