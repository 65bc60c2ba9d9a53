#pragma once
// The bytes the hex view shows. Where the dump is the file itself (a plain read of a regular
// file) they are the mapped file's bytes, and nothing is copied; what goes beyond the mapping
// (a file that grew while it was read, the last few bytes of a row) is kept in ByteChunks.
// Positions count from the first byte kept; bytes can be let go from the front a multiple of
// 16 at a time.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "byte_chunks.h"
#include "mapped_file.h"

namespace engine {

class DumpedBytes {
  public:
    // How many bytes run(i) holds.
    std::size_t runLength(std::size_t i) const {
        const std::size_t p = front_ + i;
        if (p < mapEnd_) return std::min(mapEnd_, end_) - p;
        return copies_.runLength(p - copiesStart_);
    }

    // Forgets every byte; the dump that follows is the mapped file's bytes from its start.
    void start(std::shared_ptr<const MappedFile> mapped) {
        copies_.clear();
        mapped_ = std::move(mapped);
        // Whole rows only, so that a row's bytes are all mapped or all copied.
        mapEnd_ = mapped_ ? mapped_->size() & ~std::size_t{15} : 0;
        front_ = end_ = 0;
        copiesStart_ = mapEnd_;
    }

    std::size_t size() const { return end_ - front_; }
    bool empty() const { return end_ == front_; }
    std::uint8_t operator[](std::size_t i) const { return *run(i); }
    // The bytes from i to the end of its run: at least 16 from a multiple of 16.
    const std::uint8_t* run(std::size_t i) const {
        const std::size_t p = front_ + i;
        return p < mapEnd_ ? mapped_->data() + p : copies_.run(p - copiesStart_);
    }

    void push_back(std::uint8_t b) {
        if (end_ >= mapEnd_) copies_.push_back(b);
        ++end_;
    }
    void append(const std::uint8_t* bytes, std::size_t n) {
        const std::size_t mapped = end_ < mapEnd_ ? std::min(n, mapEnd_ - end_) : 0;
        copies_.append(bytes + mapped, n - mapped);
        end_ += n;
    }
    void dropFront(std::size_t n) {
        front_ += n;
        if (front_ > copiesStart_) {
            copies_.dropFront(front_ - copiesStart_);
            copiesStart_ = front_;
        }
    }

    // Whether the mapped file lost bytes after it was read; the hex view then shows zeros.
    bool sourceShrank() const { return mapped_ && mapped_->shrank(); }

  private:
    std::shared_ptr<const MappedFile> mapped_;
    std::size_t mapEnd_ = 0;       // positions below it are the mapped file's bytes
    ByteChunks copies_;            // the bytes from copiesStart_ on
    std::size_t copiesStart_ = 0;  // position of copies_[0]
    std::size_t front_ = 0;
    std::size_t end_ = 0;
};

}  // namespace engine
