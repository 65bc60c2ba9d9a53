#pragma once

#include <string>
#include <vector>

namespace cli {

// Runs perekod-cli with its arguments (without the program name); returns the exit status:
// 0 done, 1 a file could not be opened, was empty or could not be written, 2 a usage error,
// 3 stopped by the not-a-text test or nothing to write, 4 a character was lost under --strict.
int RunCli(const std::vector<std::string>& args);

}  // namespace cli
