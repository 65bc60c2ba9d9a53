#pragma once
// The program's icon, drawn from the SVG built into the program.

#include <QIcon>

namespace recode {

// The icon at the sizes window systems ask for; a null icon where Qt Svg was not available to the
// build.
QIcon ProgramIcon();

}  // namespace recode
