#pragma once
// Which files a batch convert reads and where each one goes: the FILEs as given, folders walked
// with -r, each output's folder made before any file is converted.

#include <cstdint>
#include <string>
#include <vector>

#include "cli_options.h"

namespace cli {

struct BatchFile {
    std::string in, out;
    std::int64_t size = 0;  // for the progress line; 0 when unknown
    // Set when the file cannot be converted at all (a folder without -r, an output name taken
    // twice, an output folder that cannot be made): what to say, as lines.
    std::vector<std::string> failure;
};

// o.files in the order given, each folder's files in name order.
std::vector<BatchFile> PlanBatch(const CliOptions& o);

}  // namespace cli
