#pragma once
// perekod-cli grep: a phrase looked for in files of any code, each read in the code the detector
// finds for it, by grep's conventions where they fit.

#include <optional>
#include <string>
#include <vector>

#include "search_files.h"

namespace cli {

struct GrepOptions {
    engine::SearchSettings search;  // the patterns, the code and the unpacking
    std::vector<std::string> files;
    bool recursive = false;             // -r
    int jobs = 0;                       // -j N; 0: one per core
    bool listFiles = false;             // -l
    bool countLines = false;            // -c
    std::optional<bool> withFileName;   // -H / -h; none: when more than one file is searched
    bool withCode = false;              // --code
    bool verbose = false;               // -v: files read with losses or unsure codes named
};

struct GrepParse {
    bool help = false;
    std::string error;  // one line; empty when the command line is good
    GrepOptions options;
};

// The arguments after "grep".
GrepParse ParseGrep(const std::vector<std::string>& args);

// The usage lines of grep, for perekod-cli --help and grep's own.
std::string GrepUsage();

// The arguments after "grep"; returns the exit status: 0 a line found, 1 none, 2 an error.
int RunGrep(const std::vector<std::string>& args);

}  // namespace cli
