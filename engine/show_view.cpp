/*
 * Makes a view current: stores its number, puts its hint in the caption and raises it in the
 * window.
 */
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
        // The gauge leaves the caption as it was.
        case kGauge:
            break;
        default:
            return;
    }
    s.window.raise(view);
}

}  // namespace engine
