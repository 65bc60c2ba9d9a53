#pragma once
// An empty window caption as the window system sees it. Qt never hands it an empty title: its
// platform layer puts the application's name in its place. Where the window system is X11, the
// window's title properties are emptied directly, after Qt has set them.

class QWidget;

namespace recode {

// Call after every setWindowTitle("") and once the window exists; does nothing elsewhere than
// X11 or before the window is created.
void EmptyNativeTitle(QWidget* window);

}  // namespace recode
