/*
 * Keeps the caption, the view in front and CurrentView in step, and brings the window back to a
 * usable state when an exception breaks a command off.
 */
#include <exception>

#include "session.h"

namespace engine {

void ShowView(Session& s, int view) {
    s.state.CurrentView = view;
    switch (view) {
        case kHelpView:
            s.window.setCaption(s.help.hint());
            break;
        case kTextView:
            s.window.setCaption(s.text.hint());
            break;
        case kHexView:
            s.window.setCaption(s.hex.hint());
            break;
        case kGauge:
            break;
        default:
            return;
    }
    s.window.raise(view);
}

void RestoreAfterError(Session& s) {
    s.block.stopReading();
    s.block.stopWriting();
    s.text.setVisible(true);
    s.hex.setVisible(true);
    s.window.setGaugeVisible(false);
    s.window.setBusyCursor(false);
    if (s.state.CurrentView == kGauge) ShowView(s, kTextView);
}

RestoreOnError::RestoreOnError(Session& s) : s_(s), exceptions_(std::uncaught_exceptions()) {}

RestoreOnError::~RestoreOnError() {
    // Comparing counts lets a guard made during unwinding ignore the exception already in flight:
    // from 1, only a rise to 2 restores.
    if (std::uncaught_exceptions() > exceptions_) RestoreAfterError(s_);
}

}  // namespace engine
