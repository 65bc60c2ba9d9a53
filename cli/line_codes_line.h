#pragma once
// What a read by lines says on perekod-cli's standard output.

#include <string>

#include "line_codes.h"

namespace engine {

// "lines 1-40: koi; 41-97: win"
std::string LineCodesLine(const LineCodes& found);

}  // namespace engine
