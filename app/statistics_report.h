#pragma once
// The statistics report: 69 lines of what a read counted, which the window places in its help
// view (statistics.h) and perekod-cli's stats prints.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "code_id.h"
#include "rules.h"

namespace engine {

// The report's lines, Windows-1251 (a True label may be UTF-8).
//
// Each byte value's count is zero-padded to 4 digits. The Classic rules cap it at 9999; the True
// rules show it exactly, every count as wide as the largest needs, so the columns stay aligned.
// Each byte is labelled with its Windows-1251 character; by the True rules, with the character
// `code` (the read code) makes of it, one column wide.
std::vector<std::string> StatisticsReport(const std::string& inputFileName, std::int64_t fileSize,
                                          std::int64_t lineEnds, std::int64_t maxLineLength,
                                          const std::array<std::int64_t, 256>& byteCounts,
                                          Rules rules = Rules::Classic, Code code = Code::Windows);

}  // namespace engine
