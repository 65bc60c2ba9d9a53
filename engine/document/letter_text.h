#pragma once
// A letter's line as the classic rules hold it. The letter reader gives every line in UTF-8; the
// classic rules keep Windows-1251 bytes, so a character that code lacks becomes a plain stand-in
// there, and is counted, as the exact read of a one-byte code has always done.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "letter_reader.h"

namespace engine {

// `utf8` (valid UTF-8; `lost` at byte offsets into it, in increasing order) into `out` as
// Windows-1251 bytes: each character as its byte, else as StandIn (box drawing told as such).
// `outLost` gets the places in `out`: each of `lost` carried over at its character, and each
// character replaced here, in order. A character already in `lost` is not counted twice. Both
// outputs are cleared first, so that a caller can keep them for the next line.
void LetterLineToWindows(std::string_view utf8, std::span<const LostCharacter> lost,
                         std::string& out, std::vector<LostCharacter>& outLost);

}  // namespace engine
