#pragma once
// A repair's chain as perekod-cli tells it.

#include <string>
#include <string_view>

#include "repair.h"

namespace engine {

// "utf8 read as win, saved as utf8"; `savedAs` names the code the text is held in now.
std::string RepairChainLine(const RepairResult& r, std::string_view savedAs);

}  // namespace engine
