#pragma once
// The three edits on the text view's lines: cut the selected lines, tabs to blanks, and the
// Russian letters of the selected lines back into Latin transliteration.

#include "session.h"

namespace engine {

void mnuCutSelectedClick(Session& s);
void mnuTabsClick(Session& s);
void mnuBackToLatinClick(Session& s);

}  // namespace engine
