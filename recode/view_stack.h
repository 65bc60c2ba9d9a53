#pragma once
// The three views share one rectangle in a QStackedLayout: only the view in front is shown, and
// a view behind it neither paints nor measures while the engine fills it.

#include <QMetaObject>
#include <QObject>

class QWidget;

namespace recode {

// Emits a model's signal once the event loop is back, not from inside the paint that found the
// cause (a model's data() is const and is called while a view paints).
template <class Model>
void EmitAfterPaint(const Model* model, void (Model::*signal)()) {
    auto* m = const_cast<Model*>(model);
    QMetaObject::invokeMethod(m, [m, signal] { emit(m->*signal)(); }, Qt::QueuedConnection);
}

// Shows the list when the engine makes it visible and it is the stack's current view; hides it
// when the engine hides it.
void ShowIfInFront(QWidget* view, bool visible);

}  // namespace recode
