#pragma once
// The window's help text. Its last line, fifty "#", is the marker below which every read places
// its statistics report.

#include <array>
#include <string_view>

namespace engine {

const std::array<std::string_view, 106>& HelpText();

}  // namespace engine
