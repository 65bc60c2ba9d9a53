#pragma once
// Memory for the big arenas (line text, line table, hex bytes): taken straight from the kernel
// in 2 MiB-aligned runs and offered for transparent huge pages. A fresh page costs a fault,
// and a fault is dear: one huge page stands for 512 ordinary ones. Nothing here is zeroed by
// us; the kernel's pages come zeroed, and every byte is written before it is read.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace engine {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// `bytes` rounded up to whole huge pages, aligned to one and offered for huge pages; throws
// std::bad_alloc.
inline void* AllocateBigPages(std::size_t bytes) {
    const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // One huge page more than needed, so that an aligned run lies inside; the rest goes back.
    const std::size_t span = size + kHugePage;
    void* got = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (got == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(got);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > start) ::munmap(got, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    // Only a hint: where huge pages are off, ordinary ones serve.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

inline void FreeBigPages(void* p, std::size_t bytes) {
    if (p) ::munmap(p, (bytes + kHugePage - 1) & ~(kHugePage - 1));
}

// An owned run holding `count` objects of a trivial type T. `huge`: of big pages. A store's
// first run is not: it comes from the C library's heap, which a small file touches only a
// little of and which the next read takes again, where a huge page would be 2 MiB zeroed anew
// and a mapping of its own a system call to make and one to undo for every file.
template <class T>
class BigArray {
  public:
    BigArray() = default;
    explicit BigArray(std::size_t count, bool huge = true)
        : data_(static_cast<T*>(huge ? AllocateBigPages(count * sizeof(T))
                                     : ::operator new(count * sizeof(T)))),
          count_(count),
          huge_(huge) {}
    BigArray(BigArray&& o) noexcept : data_(o.data_), count_(o.count_), huge_(o.huge_) {
        o.data_ = nullptr;
        o.count_ = 0;
    }
    BigArray& operator=(BigArray&& o) noexcept {
        if (this != &o) {
            release();
            data_ = o.data_;
            count_ = o.count_;
            huge_ = o.huge_;
            o.data_ = nullptr;
            o.count_ = 0;
        }
        return *this;
    }
    ~BigArray() { release(); }

    T* get() const { return data_; }
    std::size_t size() const { return count_; }
    explicit operator bool() const { return data_ != nullptr; }

  private:
    void release() {
        if (!data_) return;
        if (huge_)
            FreeBigPages(data_, count_ * sizeof(T));
        else
            ::operator delete(data_);
        data_ = nullptr;
    }

    T* data_ = nullptr;
    std::size_t count_ = 0;
    bool huge_ = true;
};

}  // namespace engine
