#pragma once
// A growing run of bytes kept in chunks of 2 MiB: it takes only as much memory as it holds, and
// growing never copies what is there (a doubling vector would touch up to three times the
// bytes it ends with, and fresh memory pages are dear). Positions count from the first byte
// kept; bytes can be let go from the front a multiple of 16 at a time.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "big_pages.h"

namespace engine {

class ByteChunks {
  public:
    static constexpr std::size_t kChunkBits = 21;  // one huge page
    static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;

    std::size_t size() const { return end_ - front_; }
    bool empty() const { return end_ == front_; }

    std::uint8_t operator[](std::size_t i) const { return *at(front_ + i); }
    std::uint8_t& back(std::size_t before = 0) { return *at(end_ - 1 - before); }
    // The bytes from i to the end of i's chunk: at least 16 from a position that is a
    // multiple of 16, since the front moves by such multiples and chunks are too.
    const std::uint8_t* run(std::size_t i) const { return at(front_ + i); }
    // How many bytes run(i) holds: to the end of i's chunk or of the bytes kept.
    std::size_t runLength(std::size_t i) const {
        const std::size_t p = front_ + i;
        return std::min(kChunkSize - (p & (kChunkSize - 1)), end_ - p);
    }

    void push_back(std::uint8_t b) {
        if ((end_ >> kChunkBits) == chunks_.size()) grow();
        *at(end_++) = b;
    }

    void append(const std::uint8_t* bytes, std::size_t n) {
        while (n > 0) {
            if ((end_ >> kChunkBits) == chunks_.size()) grow();
            std::size_t offset = end_ & (kChunkSize - 1);
            std::size_t take = std::min(n, kChunkSize - offset);
            std::memcpy(at(end_), bytes, take);
            end_ += take;
            bytes += take;
            n -= take;
        }
    }

    // Lets go of the first n bytes (n a multiple of 16); whole chunks before them are freed.
    void dropFront(std::size_t n) {
        front_ += n;
        for (std::size_t c = 0; c < (front_ >> kChunkBits) && c < chunks_.size(); ++c)
            chunks_[c] = {};
    }

    void clear() {
        chunks_.clear();
        chunks_.shrink_to_fit();
        front_ = end_ = 0;
    }

  private:
    std::uint8_t* at(std::size_t p) const {
        return chunks_[p >> kChunkBits].get() + (p & (kChunkSize - 1));
    }
    void grow() {
        // The first chunk in ordinary pages: most dumps are small.
        chunks_.emplace_back(kChunkSize, !chunks_.empty());
    }

    std::vector<BigArray<std::uint8_t>> chunks_;
    std::size_t front_ = 0;  // position of the first byte kept
    std::size_t end_ = 0;    // position after the last byte
};

}  // namespace engine
