#pragma once
// Writing to perekod-cli's own standard output and standard error.

#include <string_view>

namespace cli {

// Writes all of `bytes`, waiting on a non-blocking descriptor that is full. Returns 0, or the
// errno of the failure.
int WriteAll(int fd, std::string_view bytes);

// One line to stderr. `message` is the program's bytes (Windows-1251 texts with file names) or
// UTF-8 made of them; either way no control byte in a name reaches the terminal.
void PrintError(std::string_view message);

// Whether a line to stderr could not be written: what it had to say (losses, failures) did not
// reach the user, so the run cannot end as a success.
bool ErrorOutputFailed();

}  // namespace cli
