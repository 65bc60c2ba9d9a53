#pragma once
// Files held in memory, for the tests, the benchmarks and the fuzz targets: they show every
// request the engine makes, keep what it writes, and can make one request fail as a disk would.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "work_file.h"

namespace engine {

// The files it opens must not outlive it.
class MemoryFileSystem : public FileSystem {
  public:
    // Makes `bytes` the content of the file `name`, replacing what it held.
    void add(const std::string& name, std::string bytes);
    // The same, with a size() that says reportedSize whatever the file holds: -1 for a pipe or
    // a /proc file, more than it holds for a file cut short after it was opened.
    void add(const std::string& name, std::string bytes, std::int64_t reportedSize);
    // The content of the file `name`; null when there is no such file.
    const std::string* find(const std::string& name) const;

    // A name with files below it ("dir" of "dir/a.txt") is a folder.
    // Null with errno ENOENT when there is no such file, EISDIR for a folder.
    std::unique_ptr<InputFile> openForReading(const std::string& name) override;
    // Null with errno ENOENT for an empty name, EISDIR for a folder; otherwise never. The bytes
    // become the file's content on commit(), replacing what it held.
    std::unique_ptr<OutputFile> createForWriting(const std::string& name) override;

    // The size of every read and write request, over all files in order, the failed one too.
    std::vector<std::size_t> reads;
    std::vector<std::size_t> writes;

    // The request, counted from 0 as in `reads` or `writes`, that throws IoError instead: "Cannot
    // read <name>: Input/output error", "Cannot write <name>: No space left on device".
    std::optional<std::size_t> failingRead;
    std::optional<std::size_t> failingWrite;

    // False for the benchmarks: written bytes are then only counted, not kept, and commit()
    // stores nothing, so that what is timed is the engine and not the copying.
    bool keepWrittenBytes = true;

  private:
    class Input;
    class Output;

    // Shared with the inputs open on them: a file replaced while it is read stays whole for its
    // reader, as on disk, and opening one copies nothing.
    std::map<std::string, std::shared_ptr<const std::string>> files_;
    std::map<std::string, std::int64_t> reportedSizes_;

    bool isFolder(const std::string& name) const;
};

}  // namespace engine
