#pragma once
// Tabs turned into blanks, as the window's "tabs" command and perekod-cli's --tabs do it.

#include <string>
#include <string_view>

#include "line_sinks.h"
#include "line_text.h"

namespace engine {

// A line with each tab turned into the blanks up to the next multiple of 8 (counted in
// characters of the line as the text view holds it, a numbering prefix included), into `out`,
// in the line's form. Returns whether it held a tab.
bool ExpandTabs(LineText line, std::string& out);
inline bool ExpandTabs(std::string_view line, std::string& out) {
    return ExpandTabs(LineText{line}, out);
}

// Every line of `lines` so; returns whether one held a tab.
bool ExpandTabsOfLines(TextLines& lines);

}  // namespace engine
