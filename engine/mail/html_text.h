#pragma once
// The text of an HTML part, for a letter that has no plain part: tags removed (the content of
// head, script and style with them), entities decoded, white space run together as a browser
// shows it, and a new line where a block such as a paragraph ends.

#include "part_text.h"

namespace mail {

Cp1251Text HtmlToText(const Cp1251Text& html);

}  // namespace mail
