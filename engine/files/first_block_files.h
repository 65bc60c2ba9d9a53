#pragma once
// A file's first block taken before its read, for the detector: the read that follows gets the
// same bytes again, then the rest. The file is opened once, so this works for a stream (a pipe,
// standard input) too, which cannot be read twice.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "work_file.h"

namespace engine {

class FirstBlockFiles : public FileSystem {
  public:
    explicit FirstBlockFiles(FileSystem& inner) : inner_(inner) {}

    // Opens `name` and takes up to `max` bytes. False when it cannot be opened; errno then says
    // why, as for openForReading. Throws IoError when the read fails.
    bool takeFirstBlock(const std::string& name, std::size_t max);
    // The rest of the file taken too, for a look at the whole text before its read: a stream
    // is held whole, since it cannot be read twice. Throws IoError when the read fails.
    void takeRest();
    // Until the file is opened for reading, which takes the block back.
    std::span<const std::uint8_t> firstBlock() const { return block_; }
    // The file's size (-1 for a stream), once taken.
    std::int64_t size() const { return size_; }

    // The file taken, the first time it is asked for: its first block, then the rest.
    std::unique_ptr<InputFile> openForReading(const std::string& name) override;
    std::unique_ptr<OutputFile> createForWriting(const std::string& name) override {
        return inner_.createForWriting(name);
    }

  private:
    class Replay;

    FileSystem& inner_;
    std::string name_;
    std::unique_ptr<InputFile> file_;
    std::vector<std::uint8_t> block_;
    std::int64_t size_ = 0;
    bool ended_ = false;
};

}  // namespace engine
