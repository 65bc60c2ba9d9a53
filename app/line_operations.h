#pragma once
// The three edits on the text view's lines: cut the selected lines, tabs to blanks, and the
// Russian letters of the selected lines back into Latin transliteration.

#include <string>
#include <string_view>

#include "line_text.h"
#include "session.h"

namespace engine {

// A line with each tab turned into the blanks up to the next multiple of 8 (counted in
// characters of the line as the text view holds it, a numbering prefix included), into `out`,
// in the line's form. Returns whether it held a tab.
bool ExpandTabs(LineText line, std::string& out);
inline bool ExpandTabs(std::string_view line, std::string& out) {
    return ExpandTabs(LineText{line}, out);
}

void mnuCutSelectedClick(Session& s);
void mnuTabsClick(Session& s);
void mnuBackToLatinClick(Session& s);

}  // namespace engine
