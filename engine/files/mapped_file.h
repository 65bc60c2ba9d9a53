#pragma once
// A regular file's bytes mapped read-only, so that the hex view shows them without a copy: the
// pages are the file system's cache, and only the rows looked at are touched.
//
// A mapped file can shrink under us (another program truncates it). Touching a page past its
// new end raises SIGBUS; the handler installed here puts a page of zeros in its place and marks
// the mapping, so the program goes on and can say that the file changed.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

class MappedFile {
  public:
    // The first `length` bytes of the open file `fd`, or null when they cannot be mapped (the
    // caller then copies the bytes as it reads them). The descriptor may be closed afterwards.
    static std::shared_ptr<const MappedFile> Map(int fd, std::size_t length);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    // Whether a page was found missing when it was touched: the file shrank after it was read,
    // and the bytes it lost read as zeros.
    bool shrank() const;
    // Copies up to `n` bytes from `offset` by the file's own descriptor, not the mapping: a
    // pass over the whole file that keeps no page in the process and takes no page faults.
    // Returns how many were copied (fewer at the end or on an error, whose errno goes to
    // `error` when given; it is left alone otherwise). The descriptor reads on past the mapping
    // when the file has grown. Without a descriptor of its own, the copy comes from the mapping.
    std::size_t copyOut(std::size_t offset, std::uint8_t* into, std::size_t n,
                        int* error = nullptr) const;

  private:
    MappedFile(const std::uint8_t* data, std::size_t size, int slot, int fd)
        : data_(data), size_(size), slot_(slot), fd_(fd) {}

    const std::uint8_t* data_;
    std::size_t size_;
    int slot_;  // its place among the mappings the SIGBUS handler knows
    int fd_;    // a descriptor of its own for copyOut; -1 when none could be had
};

}  // namespace engine
