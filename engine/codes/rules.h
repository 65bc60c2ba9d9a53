#pragma once
// The two rule sets a read or a write follows. One setting carries the choice from the front ends
// to every operation; nothing below them decides it again.

#include <cstdint>

namespace engine {

enum class Rules : std::uint8_t {
    // The old byte rules and limits, exact for stored files and callers that rely on them: lines
    // of Windows-1251 bytes, a line cut after 251 bytes, the line-end test of a text, hex offsets
    // modulo 2^24, counts shown up to 9999.
    Classic,
    // Every character kept: a line holds any Unicode character (Windows-1251 bytes when it can,
    // UTF-8 when it must), each byte is read and written by its meaning, and none of the limits.
    True,
};

}  // namespace engine
