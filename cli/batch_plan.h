#pragma once
// Which files a batch convert reads and where each one goes: the FILEs as given, folders walked
// with -r, each output's folder made before any file is converted. A walk takes regular files
// only: a symbolic link met in a folder could lead a write out of the tree, so it is passed over
// (a FILE given as a link is followed).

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
    // Set when a folder's walk passes the entry over (a symbolic link, a device, a FIFO): why.
    std::string skipped;
};

// o.files in the order given, each folder's files in name order.
std::vector<BatchFile> PlanBatch(const CliOptions& o);

}  // namespace cli
