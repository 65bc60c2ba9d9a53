#pragma once
// The statistics report placed in the help view right after its first "###" line.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "code_id.h"
#include "rules.h"
#include "statistics_report.h"

namespace engine {

class HelpView;

// The report put into the help view. Returns false (and writes nothing) when the help view has no marker line; otherwise
// statisticsLine becomes the marker's index.
bool WriteStatistics(HelpView& help, const std::string& inputFileName, std::int64_t fileSize,
                     std::int64_t lineEnds, std::int64_t maxLineLength,
                     const std::array<std::int64_t, 256>& byteCounts, int& statisticsLine,
                     Rules rules = Rules::Classic, Code code = Code::Windows);

}  // namespace engine
