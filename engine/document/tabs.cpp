/*
 * Replaces tabs with blanks up to the next multiple of 8, for one line or in place for a whole
 * set, reusing one output buffer.
 */
#include "tabs.h"

#include <cstdint>

namespace engine {

bool ExpandTabs(LineText line, std::string& out) {
    out.clear();
    bool tab = false;
    std::size_t column = 0;
    for (char c : line.bytes()) {
        if (c != '\t') {
            out += c;
            // The bytes that continue a UTF-8 character take no column.
            if (!line.wide() || (static_cast<std::uint8_t>(c) & 0xC0) != 0x80) ++column;
            continue;
        }
        tab = true;
        // At column 3 this gives 5 blanks; at column 8, already on a stop, a full 8.
        const std::size_t blanks = 8 - column % 8;
        out.append(blanks, ' ');
        column += blanks;
    }
    return tab;
}

bool ExpandTabsOfLines(TextLines& lines) {
    std::string expanded;
    bool changed = false;
    const std::int64_t n = lines.count();
    for (std::int64_t i = 0; i < n; ++i) {
        const LineText line = lines.lineText(i);
        if (ExpandTabs(line, expanded)) changed = true;
        // Blanks are ASCII, so the line's form still holds.
        lines.replaceLine(i, {expanded, line.form()});
    }
    return changed;
}

}  // namespace engine
