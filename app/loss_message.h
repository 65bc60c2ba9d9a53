#pragma once
// What a loss report says in the window's message bar.

#include <string_view>

#include "line_text.h"
#include "losses.h"

namespace engine {

// target: the caption of the code that could not hold the characters ("в коде Windows"). The
// characters are named as themselves: the text is Windows-1251 while that code has them all,
// else UTF-8.
MessageText LossMessage(const LossReport& losses, std::string_view target);

}  // namespace engine
