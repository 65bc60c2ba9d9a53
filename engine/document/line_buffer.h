#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace engine::reading {

// The line being made by the true rules: it grows with the line, and room is asked for before
// bytes are put, without the zeroing a string's resize would do.
class LineBuffer {
  public:
    char* room(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_.get() + size_;
    }
    void used(std::size_t n) { size_ += n; }
    void push(char c) { *room(1) = c, ++size_; }
    void append(const char* p, std::size_t n) {
        // An empty line's piece may come with no storage at all, and memcpy must not see it.
        if (n == 0) return;
        std::memcpy(room(n), p, n);
        size_ += n;
    }
    std::string_view view() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    char* data() { return data_.get(); }

  private:
    void grow(std::size_t n) {
        const std::size_t capacity = std::max({capacity_ * 2, size_ + n, std::size_t{4096}});
        auto fresh = std::make_unique<char[]>(capacity);
        if (size_ > 0) std::memcpy(fresh.get(), data_.get(), size_);
        data_ = std::move(fresh);
        capacity_ = capacity;
    }
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace engine::reading
