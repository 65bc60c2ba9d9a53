#include "window_fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

namespace recode {

QFont FixedPitchFont() {
    // Must show Cyrillic; DejaVu Sans Mono does, and the system's fixed font is the fallback.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Mono")))
        font = QFont(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    return font;
}

}  // namespace recode

namespace recode {

QFont Zoomed(QFont font, int points) {
    if (points == 0) return font;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::clamp(font.pointSizeF() + points, 4.0, 72.0));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::clamp(font.pixelSize() + points * 4 / 3, 5, 96));
    return font;
}

}  // namespace recode
