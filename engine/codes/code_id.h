#pragma once
// The names of the rows of the table of codes (codes.h), in its order.

#include <cstdint>

namespace engine {

enum class Code : std::uint8_t {
    Windows, Dos, Koi8, Latin, Besm6, Utf8, Utf16, Iso88595, Mac, Utf16Be, Koi8U, Koi8Ru, Cp1125,
    Cp1252 };

// A read code and a write code are rows of the same table; the names say which role is meant.
using ReadCode = Code;
using WriteCode = Code;

}  // namespace engine
