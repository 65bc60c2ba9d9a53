#pragma once
// The input file as the read sees it: its first bytes looked at ahead, the bytes taken counted.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "block_file.h"
#include "read_ahead.h"

namespace engine::reading {

// The file as the read sees it. Its first bytes can be looked at before the read starts (a
// stream cannot be asked twice), and the bytes taken from it are counted, since a stream has
// no size in advance.
class CountedInput : public InputFile {
  public:
    explicit CountedInput(InputFile& in) : in_(in) {}

    // Reads up to n (at most 4) bytes ahead; returns how many there were.
    std::size_t peek(std::size_t n) {
        headSize_ = in_.readBlock(head_, std::min<std::size_t>(n, sizeof head_));
        atEnd_ = reachedEnd_ = headSize_ < n;
        return headSize_;
    }
    const std::uint8_t* head() const { return head_; }

    std::size_t readBlock(std::uint8_t* into, std::size_t max) override {
        std::size_t got = std::min(max, headSize_ - headPos_);
        std::memcpy(into, head_ + headPos_, got);
        headPos_ += got;
        if (got < max && !atEnd_)
            got +=
                ahead_ ? ahead_->take(into + got, max - got) : in_.readBlock(into + got, max - got);
        reachedEnd_ = reachedEnd_ || got < max;
        taken_ += static_cast<std::int64_t>(got);
        return got;
    }
    // The rest of the file comes from `ahead`, started where the file's own reads stand.
    void readFrom(ReadAhead* ahead) { ahead_ = ahead; }
    std::size_t filePosition() const { return headSize_; }
    std::int64_t size() override { return in_.size(); }
    std::shared_ptr<const MappedFile> map() override { return in_.map(); }
    std::int64_t taken() const { return taken_; }
    // Whether the file gave fewer bytes than asked: its end was reached.
    bool reachedEnd() const { return reachedEnd_; }

  private:
    InputFile& in_;
    ReadAhead* ahead_ = nullptr;
    std::uint8_t head_[4] = {};
    std::size_t headSize_ = 0, headPos_ = 0;
    bool atEnd_ = false;
    bool reachedEnd_ = false;
    std::int64_t taken_ = 0;
};

}  // namespace engine::reading
