#pragma once
// The fonts of the views.

#include <QFont>

namespace recode {

// The fixed-pitch font of the hex and help views (and of the text view by the true rules).
QFont FixedPitchFont();

// `font` larger by `points` (smaller when negative), within sizes that can still be read and
// still fit a window; `font` itself at 0.
QFont Zoomed(QFont font, int points);

// How far a zoom may go from the first size, either way.
inline constexpr int kZoomLimit = 30;

}  // namespace recode
