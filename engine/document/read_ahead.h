#pragma once
// The read-ahead of a big mapped file: a thread copies it ahead of the read and counts its
// bytes, so that the read neither waits for the kernel's copy nor counts.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "big_pages.h"
#include "io_error.h"
#include "mapped_file.h"

namespace engine::reading {

// Four interleaved tables, so that runs of one byte value do not wait on each other.
inline void CountBytes(const std::uint8_t* bytes, std::size_t n,
                       std::array<std::int64_t, 256>& counts) {
    std::uint32_t partial[4][256] = {};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++partial[0][bytes[i]];
        ++partial[1][bytes[i + 1]];
        ++partial[2][bytes[i + 2]];
        ++partial[3][bytes[i + 3]];
    }
    for (; i < n; ++i) ++partial[0][bytes[i]];
    for (std::size_t b = 0; b < 256; ++b)
        counts[b] += partial[0][b] + partial[1][b] + partial[2][b] + partial[3][b];
}

// Smaller files are read and counted as they come: a thread costs more than it saves.
constexpr std::size_t kReadAheadBytes = std::size_t{4} << 20;

// A big mapped file read by the true rules with its statistics: a thread copies the file ahead
// of the read, a stretch at a time by the mapping's own descriptor (pread: the mapping's page
// faults would cost more), into a ring of stretches the read takes its blocks from, and counts
// each stretch's bytes once it has handed it over. The read then neither waits for the kernel's
// copy (a quarter of its time) nor counts (a tenth). It is told at its end how many bytes it
// went through; when that is not all it took (it stopped early), those are counted again.
class ReadAhead {
  public:
    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() { stop(); }

    // From byte `from` of the file on; `name` for the error of a failed read. False when no
    // thread could be had: the read then reads and counts as it goes.
    bool start(std::shared_ptr<const MappedFile> map, std::size_t from, std::string name) {
        map_ = std::move(map);
        from_ = from;
        name_ = std::move(name);
        ring_ = BigArray<std::uint8_t>(kSlots * kStretch);
        try {
            thread_ = std::thread([this] { fill(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }
    bool running() const { return thread_.joinable(); }

    // Up to n of the next bytes into `into`; fewer only at the file's end. Throws IoError as a
    // read of the file would.
    std::size_t take(std::uint8_t* into, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            Slot& slot = slots_[taking_];
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return slot.full; });
            }
            const std::size_t k = std::min(n - got, slot.size - slot.used);
            std::memcpy(into + got, ring_.get() + taking_ * kStretch + slot.used, k);
            slot.used += k;
            got += k;
            if (slot.used < slot.size) continue;
            if (slot.last) {
                if (slot.error != 0) ThrowIoError("Cannot read", name_, slot.error);
                break;  // the end, for this call and every later one
            }
            {
                std::lock_guard lock(mutex_);
                slot.full = false;
            }
            freed_.notify_one();
            taking_ = (taking_ + 1) % kSlots;
        }
        return got;
    }

    // The byte counts of the file's first `through` bytes.
    std::array<std::int64_t, 256> counts(std::int64_t through) {
        stop();
        const auto n = static_cast<std::size_t>(std::max<std::int64_t>(through, 0));
        std::array<std::int64_t, 256> counts{};
        if (n == from_ + counted_) {
            counts = counts_;
            count(0, from_, counts);  // the bytes looked at before the thread started
        } else {
            count(0, n, counts);
        }
        return counts;
    }

  private:
    static constexpr std::size_t kSlots = 4;
    // A stretch that stays in the cache between the copy, the read's copy and the count.
    static constexpr std::size_t kStretch = std::size_t{256} << 10;
    struct Slot {
        std::size_t size = 0;  // bytes in it
        std::size_t used = 0;  // taken by the read
        bool full = false;     // handed over, not yet taken whole
        bool last = false;     // the file ends in it (or its read failed: error)
        int error = 0;
    };

    void fill() {
        std::size_t at = from_;
        for (std::size_t k = 0;; k = (k + 1) % kSlots) {
            Slot& slot = slots_[k];
            {
                std::unique_lock lock(mutex_);
                freed_.wait(lock, [&] { return !slot.full || stop_; });
                if (stop_) return;
            }
            std::uint8_t* const stretch = ring_.get() + k * kStretch;
            int error = 0;
            const std::size_t got = map_->copyOut(at, stretch, kStretch, &error);
            {
                std::lock_guard lock(mutex_);
                slot.size = got;
                slot.used = 0;
                slot.last = got < kStretch;
                slot.error = error;
                slot.full = true;
            }
            ready_.notify_one();
            // Counted after it is handed over: the read need not wait for the count. The slot
            // is not filled again before the read has taken it and this thread comes round.
            CountBytes(stretch, got, counts_);
            counted_ += got;
            at += got;
            if (got < kStretch) return;
        }
    }
    void stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        freed_.notify_one();
        thread_.join();
    }
    // Counts [from, to) of the file into `counts`, a stretch at a time.
    void count(std::size_t from, std::size_t to, std::array<std::int64_t, 256>& counts) const {
        std::vector<std::uint8_t> stretch(std::min(kStretch, to - from));
        while (from < to) {
            const std::size_t got =
                map_->copyOut(from, stretch.data(), std::min(kStretch, to - from));
            if (got == 0) break;
            CountBytes(stretch.data(), got, counts);
            from += got;
        }
    }

    std::shared_ptr<const MappedFile> map_;
    std::size_t from_ = 0;
    std::string name_;
    BigArray<std::uint8_t> ring_;
    Slot slots_[kSlots];
    std::size_t taking_ = 0;  // the read's slot
    std::mutex mutex_;
    std::condition_variable ready_, freed_;
    bool stop_ = false;
    std::thread thread_;
    // Written by the thread, read after the join.
    std::array<std::int64_t, 256> counts_{};
    std::size_t counted_ = 0;
};

}  // namespace engine::reading
