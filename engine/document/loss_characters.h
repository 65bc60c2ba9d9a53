#pragma once
// The pieces a loss report is told by: its characters, named in the form a line takes, and the
// place of the first loss. The sentences around them are made by the window and by perekod-cli.

#include <string>
#include <string_view>

#include "line_text.h"
#include "losses.h"

namespace engine {

// The characters of one kind: as themselves in the form given, bytes of the input as 0xNN, and
// what cannot be shown as U+NNNN.
std::string LossCharacters(const LossReport& losses, LossKind kind, LineForm form);

// The form the window's message takes: Windows-1251 while that code has every character it
// names, else UTF-8.
LineForm LossMessageForm(const LossReport& losses);

// "<line>12<column>3": the place with the words given before its line and its column.
std::string LossPlaceText(const LossPlace& p, std::string_view line, std::string_view column);

}  // namespace engine
