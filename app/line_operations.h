#pragma once
// The three edits on the text view's lines: cut the selected lines, tabs to blanks (tabs.h), and
// the Russian letters of the selected lines back into Latin transliteration.

#include <string>
#include <string_view>

#include "line_text.h"
#include "session.h"
#include "tabs.h"

namespace engine {

void mnuCutSelectedClick(Session& s);
void mnuTabsClick(Session& s);
void mnuBackToLatinClick(Session& s);

}  // namespace engine
