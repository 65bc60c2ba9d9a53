#pragma once
// The statistics report: 69 lines placed in the help view right after its first "###" line.

#include <array>
#include <cstdint>
#include <string>

#include "ports.h"

namespace engine {

// Returns false (and writes nothing) when the help view has no marker line; otherwise
// statisticsLine becomes the marker's index.
bool WriteStatistics(HelpView& help, const std::string& inputFileName, std::int64_t fileSize,
                     std::int64_t lineEnds, std::int64_t maxLineLength,
                     const std::array<std::int64_t, 256>& byteCounts, int& statisticsLine);

}  // namespace engine
