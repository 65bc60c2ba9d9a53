#pragma once
// The three views share one rectangle in a QStackedLayout: only the view in front is shown, so a
// list that holds millions of rows is laid out when it comes to the front, not after every read.

class QWidget;

namespace recode {

// Shows the list when the engine makes it visible and it is the stack's current view; hides it
// when the engine hides it.
void ShowIfInFront(QWidget* view, bool visible);

}  // namespace recode
