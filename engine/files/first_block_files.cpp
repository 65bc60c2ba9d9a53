/*
 * Reads the start of a file ahead of its real read and then plays it back. takeFirstBlock opens
 * the file through the inner file system and fills the block, and takeRest may extend it to the
 * end. openForReading then moves file and block into a Replay, which serves the block's bytes
 * before it asks the file for more. The handover happens once.
 */
#include "first_block_files.h"

#include <algorithm>
#include <cstring>

namespace engine {

class FirstBlockFiles::Replay : public InputFile {
  public:
    Replay(std::unique_ptr<InputFile> file, std::vector<std::uint8_t> block, std::int64_t size)
        : file_(std::move(file)), block_(std::move(block)), size_(size) {}

    std::size_t readBlock(std::uint8_t* into, std::size_t max) override {
        std::size_t got = std::min(max, block_.size() - pos_);
        std::memcpy(into, block_.data() + pos_, got);
        pos_ += got;
        // A block that came short was the whole file: the file is not asked again.
        if (got < max && !ended_) got += file_->readBlock(into + got, max - got);
        return got;
    }
    std::int64_t size() override { return size_; }
    std::shared_ptr<const MappedFile> map() override { return file_->map(); }

    void markEnded() { ended_ = true; }

  private:
    std::unique_ptr<InputFile> file_;
    std::vector<std::uint8_t> block_;
    std::size_t pos_ = 0;
    std::int64_t size_;
    bool ended_ = false;
};

bool FirstBlockFiles::takeFirstBlock(const std::string& name, std::size_t max) {
    file_ = inner_.openForReading(name);
    if (!file_) return false;
    name_ = name;
    size_ = file_->size();
    // A size of -1 asks for the full max; a 10-byte file with max 100 asks for 10, gets 10 and
    // leaves ended_ false.
    std::size_t wanted =
        size_ >= 0 ? std::min<std::size_t>(max, static_cast<std::size_t>(size_)) : max;
    block_.resize(wanted);
    block_.resize(wanted > 0 ? file_->readBlock(block_.data(), wanted) : 0);
    // Fewer bytes than asked: the file ended (a terminal asked again would wait for more).
    ended_ = block_.size() < wanted;
    return true;
}

void FirstBlockFiles::takeRest() {
    constexpr std::size_t kStep = std::size_t{1} << 20;
    while (file_ && !ended_) {
        const std::size_t had = block_.size();
        // Grown by a full step to give the read room, then cut back to the bytes that came.
        block_.resize(had + kStep);
        const std::size_t got = file_->readBlock(block_.data() + had, kStep);
        block_.resize(had + got);
        ended_ = got < kStep;
    }
}

std::unique_ptr<InputFile> FirstBlockFiles::openForReading(const std::string& name) {
    // The handover leaves file_ null, so a second open of the same name goes to the inner file
    // system.
    if (!file_ || name != name_) return inner_.openForReading(name);
    auto replay = std::make_unique<Replay>(std::move(file_), std::move(block_), size_);
    if (ended_) replay->markEnded();
    return replay;
}

}  // namespace engine
