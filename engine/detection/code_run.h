#pragma once
// A run of lines read in one code, for a text of mixed codes (line_codes.h).

#include <cstdint>

#include "code_id.h"

namespace engine {

// Lines of the file (each ended by LF, the last one perhaps not) counted from 1.
struct CodeRun {
    std::int64_t firstLine = 1;
    std::int64_t lastLine = 1;
    Code code = Code::Windows;
    bool operator==(const CodeRun&) const = default;
};

}  // namespace engine
