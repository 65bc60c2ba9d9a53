#pragma once
// The three views share one rectangle in a QStackedLayout: only the view in front is shown, and
// a view behind it neither paints nor measures while the engine fills it.

class QWidget;

namespace recode {

// Shows the list when the engine makes it visible and it is the stack's current view; hides it
// when the engine hides it.
void ShowIfInFront(QWidget* view, bool visible);

}  // namespace recode
