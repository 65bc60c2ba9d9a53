#pragma once
// The text of an HTML part, for a letter that has no plain part: tags removed (the content of
// head, script and style with them), entities decoded, white space run together as a browser
// shows it, and a new line where a block such as a paragraph ends. It works on UTF-8, so a
// character of the text can never be taken for markup.

#include "part_text.h"

namespace mail {

Utf8Text HtmlToText(const Utf8Text& html);

}  // namespace mail
