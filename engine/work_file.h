#pragma once
// The files the engine reads and writes, behind a small seam so that tests can count the
// requests and make one fail.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class InputFile {
  public:
    virtual ~InputFile() = default;
    // Reads up to max bytes; fewer only at the end of the file. Throws IoError.
    virtual std::size_t readBlock(std::uint8_t* into, std::size_t max) = 0;
    virtual std::int64_t size() = 0;
};

class OutputFile {
  public:
    virtual ~OutputFile() = default;
    // Writes all n bytes or throws IoError.
    virtual void writeBlock(const std::uint8_t* from, std::size_t n) = 0;
    virtual std::int64_t size() = 0;
    // Makes the written bytes the target's content. Until then the target is untouched;
    // an OutputFile destroyed without commit leaves no trace. Throws IoError.
    virtual void commit() = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Null when the file cannot be opened for reading.
    virtual std::unique_ptr<InputFile> openForReading(const std::string& name) = 0;
    // Null when the target cannot be written (a directory, a read-only file, a missing folder).
    virtual std::unique_ptr<OutputFile> createForWriting(const std::string& name) = 0;
};

// The real file system (POSIX).
FileSystem& RealFileSystem();

}  // namespace engine
