#pragma once
// Where the dialog kit's boxes appear: at the centre of the screen, not over the window that
// opened them.

class QWidget;

namespace dialogs {

// Moves the top-level box, at its final size, to the centre of the screen that owner (or, with
// none, the active window) is on; the primary screen when there is neither.
void CentreOnScreen(QWidget* box, const QWidget* owner = nullptr);

// The screen's resolution in dots per inch, Qt's scaling included: 96 on the screen the dialogs
// were drawn for.
double ScreenResolution(const QWidget* widget);

}  // namespace dialogs
