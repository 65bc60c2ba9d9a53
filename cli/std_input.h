#pragma once
// perekod-cli's standard input as a file, so that it works as a filter: "-", or no FILE at all,
// is read as iconv and cat read it. The engine takes it through its file-system interface like
// any file: a pipe or a terminal as a stream (read once, its size unknown), a regular file
// redirected with "<" as a file of its own from where the shell left it.

#include <memory>
#include <string>
#include <string_view>

#include "work_file.h"

namespace cli {

// The name that stands for standard input, in FILE as in iconv.
inline constexpr std::string_view kStandardInput = "-";

inline bool IsStandardInput(std::string_view name) {
    return name == kStandardInput;
}

// Whether standard input is a terminal: no FILE then is a usage error rather than a wait for
// typing that the user did not mean.
bool StandardInputIsTerminal();

// Standard input, opened afresh each time it is asked for: a regular file is read again from
// where it started, a stream goes on where the last reader stopped. Null with errno set when
// descriptor 0 is not open.
std::unique_ptr<engine::InputFile> OpenStandardInput();

// The real files, FIFOs read as cat reads them, and "-" for standard input.
engine::FileSystem& CommandLineFiles();

}  // namespace cli
