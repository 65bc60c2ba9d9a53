#pragma once
// What a loss report says to a person: one line for the window's message bar (Windows-1251) and
// one for recode-cli's standard error (English).

#include <string>
#include <string_view>

#include "losses.h"

namespace engine {

// target: the caption of the code that could not hold the characters ("в коде Windows").
std::string LossMessage(const LossReport& losses, std::string_view target);

// targetName: the code's name as recode-cli knows it ("win").
std::string LossLine(const LossReport& losses, std::string_view targetName);

}  // namespace engine
