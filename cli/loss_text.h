#pragma once
// What a loss report says on perekod-cli's standard error.

#include <string>
#include <string_view>

#include "losses.h"

namespace engine {

// targetName: the code's name as perekod-cli knows it ("win"). omitted: the characters the
// target lacks were left out, not written as "?".
std::string LossLine(const LossReport& losses, std::string_view targetName, bool omitted = false);

}  // namespace engine
