#pragma once
// What a loss report says to a person: one line for the window's message bar (Russian) and one
// for perekod-cli's standard error (English).

#include <string>
#include <string_view>

#include "line_text.h"
#include "losses.h"

namespace engine {

// target: the caption of the code that could not hold the characters ("в коде Windows"). The
// characters are named as themselves: the text is Windows-1251 while that code has them all,
// else UTF-8.
MessageText LossMessage(const LossReport& losses, std::string_view target);

// targetName: the code's name as perekod-cli knows it ("win"). omitted: the characters the
// target lacks were left out, not written as "?".
std::string LossLine(const LossReport& losses, std::string_view targetName, bool omitted = false);

}  // namespace engine
