#pragma once
// The statistics report: 69 lines placed in the help view right after its first "###" line.

#include <array>
#include <cstdint>
#include <string>

#include "code_id.h"
#include "ports.h"
#include "rules.h"

namespace engine {

// Returns false (and writes nothing) when the help view has no marker line; otherwise
// statisticsLine becomes the marker's index.
//
// Each byte value's count is zero-padded to 4 digits. The Classic rules cap it at 9999; the True
// rules show it exactly, every count as wide as the largest needs, so the columns stay aligned.
// Each byte is labelled with its Windows-1251 character; by the True rules, with the character
// `code` (the read code) makes of it, one column wide.
bool WriteStatistics(HelpView& help, const std::string& inputFileName, std::int64_t fileSize,
                     std::int64_t lineEnds, std::int64_t maxLineLength,
                     const std::array<std::int64_t, 256>& byteCounts, int& statisticsLine,
                     Rules rules = Rules::Classic, Code code = Code::Windows);

}  // namespace engine
