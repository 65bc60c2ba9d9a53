#pragma once
// The kinds of what a conversion cannot carry over exactly: the code tables mark each byte with
// one, and a loss report (losses.h) counts them.

#include <cstddef>
#include <cstdint>

namespace engine {

enum class LossKind : std::uint8_t {
    NoEquivalent,  // the target code has no such character; "?" was put instead
    Undefined,     // the source code leaves the byte undefined; it was kept as it is
    IllFormed,     // bytes that do not fit the UTF-8 or UTF-16 sequence they are in
    BoxDrawing,    // a box-drawing character of DOS or KOI-8 read into the Windows code
    Simplified,    // Ё or ё written as Е or е
    Replaced,      // the target code has no such character; a look-alike was put (true rules)
    ClassicRule,   // Windows-1251 has the character, but the classic read rules change it
};
inline constexpr std::size_t kLossKinds = 7;

}  // namespace engine
