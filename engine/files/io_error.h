#pragma once
// The one error type for input/output failures in the middle of a command. It carries the
// operating system's message; the window shows it in an error box, the CLI prints it.

#include <stdexcept>
#include <string>

namespace engine {

class IoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The memory ran out: with less taken by others (a batch's other files) it may yet succeed.
class OutOfMemory : public IoError {
  public:
    using IoError::IoError;
};

// The name a file was found under leads to another file by the time it is opened or replaced:
// another program moved, replaced or linked it meanwhile. Nothing was written.
class FileChanged : public IoError {
  public:
    using IoError::IoError;
};

// "<what> <name>: <strerror(err)>"
[[noreturn]] void ThrowIoError(const std::string& what, const std::string& name, int err);

}  // namespace engine
