#pragma once
// Compact storage for millions of lines: the bytes live in a few large chunks, each line is an
// 8-byte entry of a table kept in blocks (growing never copies it), and the selection is a bit
// set. Replaced lines leave garbage behind, which is compacted away once it outweighs the live
// bytes. Chunks and blocks are big pages (big_pages.h): a file of short lines costs a few
// bytes of table per line and few page faults.
//
// A line that is the read file's own bytes can instead be kept as its place in the file's
// mapping (holdFile, appendInFile): a plain read of a big file then copies nothing, and only
// the pages of the lines looked at are ever brought in. Such lines are never written over; a
// replaced one gets a copy of its own. A read through a one-byte table (KOI-8 into the Windows
// code) keeps its lines so too: the store sees the file through the table, and translates a
// region of it the first time a line in it is looked at.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "big_pages.h"
#include "line_text.h"
#include "mapped_file.h"

namespace engine {

// A window of a mapped file seen through a one-byte table, translated into memory of its own a
// region at a time, on the first look at a line in the region. Looks may come from two threads
// at once (the window searches beside its painting).
class TranslatedWindow {
  public:
    TranslatedWindow(const char* source, std::size_t size, const std::uint8_t* table);
    const char* data() const { return data_.get(); }
    // Makes the bytes [offset, offset + length) ready to read.
    void need(std::size_t offset, std::size_t length) const {
        if (length == 0) return;
        const std::size_t last = (offset + length - 1) >> kRegionBits;
        for (std::size_t r = offset >> kRegionBits; r <= last; ++r)
            if (!ready_[r].load(std::memory_order_acquire)) translate(r);
    }

  private:
    // A huge page: a region takes one page fault, where pages are huge.
    static constexpr unsigned kRegionBits = 21;
    void translate(std::size_t region) const;
    const char* source_;
    std::size_t size_;
    const std::uint8_t* table_;
    BigArray<char> data_;
    std::unique_ptr<std::atomic<bool>[]> ready_;
    mutable std::mutex translating_;
};

class LineStore {
  public:
    std::int64_t count() const { return static_cast<std::int64_t>(count_); }
    // The line with its form: what every consumer reads.
    LineText text(std::int64_t i) const {
        return {line(i), (entry(static_cast<std::size_t>(i)) & kWideBit) ? LineForm::Utf8
                                                                         : LineForm::Windows};
    }
    // The line's bytes alone.
    std::string_view line(std::int64_t i) const {
        const std::uint64_t e = entry(static_cast<std::size_t>(i));
        const std::uint64_t position = e >> kLengthBits;
        const Chunk& c = chunks_[position >> kOffsetBits];
        const char* text = c.base + (position & kOffsetMask);
        std::size_t length = e & kLengthMask;
        if (length == kLongLength) {
            // A line this long keeps its length in front of its bytes (never one in the file).
            std::uint64_t real;
            __builtin_memcpy(&real, text, sizeof real);
            return {text + sizeof real, real};
        }
        if (c.seen) [[unlikely]]
            c.seen->need(position & kOffsetMask, length);
        return {text, length};
    }
    void append(std::string_view text, LineForm form = LineForm::Windows);
    // Lets lines be kept as places in `file`, which the store holds on to until clear(). Only
    // on an empty store. With `table` (256 bytes that outlive the store), the lines are the
    // file's bytes seen through it.
    void holdFile(std::shared_ptr<const MappedFile> file, const std::uint8_t* table = nullptr);
    // A line whose bytes lie in the held file's mapping: its place is kept, not its bytes,
    // which are not even looked at. A line too long for an entry's length is copied (through
    // the table, if there is one).
    void appendInFile(std::string_view inFile, LineForm form = LineForm::Windows);
    void replace(std::int64_t i, std::string_view text, LineForm form = LineForm::Windows);
    void remove(std::int64_t i);
    std::int64_t removeSelected();
    // Puts lines back among the others in one pass (an undone cut): each lands at index `at` of
    // the store that results, the list ascending by `at`. The selection is cleared.
    struct Inserted {
        std::int64_t at;
        std::string_view text;
        LineForm form = LineForm::Windows;
    };
    void insert(const std::vector<Inserted>& lines);
    void clear();
    // A hint of how many bytes are coming, so that growth does not copy.
    void reserveBytes(std::size_t bytes);

    bool isSelected(std::int64_t i) const {
        auto k = static_cast<std::size_t>(i);
        return (selected_[k >> 6] >> (k & 63)) & 1u;
    }
    void setSelected(std::int64_t i, bool on);
    void clearSelection();
    std::int64_t selectedCount() const;

    // Whether a line kept in the file was found cut short by another program (it reads as zeros).
    bool fileShrank() const { return file_ && file_->shrank(); }
    // The bytes of lines the store holds copies of (lines kept in the file are not counted).
    std::size_t liveBytes() const { return liveBytes_; }

  private:
    // An entry: the line's position (chunk << kOffsetBits | offset) above its form (one bit: set
    // for UTF-8) and its length. A chunk holds at most 2^kOffsetBits bytes; longer lines get a
    // chunk of their own.
    static constexpr unsigned kLengthBits = 24;
    static constexpr std::uint64_t kWideBit = std::uint64_t{1} << (kLengthBits - 1);
    static constexpr unsigned kOffsetBits = 26;
    static constexpr std::uint64_t kLengthMask = kWideBit - 1;
    static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
    static constexpr std::size_t kLongLength = kLengthMask;
    static constexpr std::size_t kMaxChunks = std::size_t{1} << (64 - kLengthBits - kOffsetBits);
    static constexpr unsigned kBlockBits = 18;  // 2 MiB of entries
    static constexpr std::size_t kBlockMask = (std::size_t{1} << kBlockBits) - 1;

    // An owned chunk, or a window of 2^kOffsetBits bytes of the held file (no data, never
    // appended to or written), seen as it is or through a table (`seen`, whose memory `base`
    // then points into).
    struct Chunk {
        BigArray<char> data;
        std::size_t used = 0;
        const char* base = nullptr;
        bool inFile = false;
        std::unique_ptr<TranslatedWindow> seen;
    };

    std::uint64_t entry(std::size_t i) const { return blocks_[i >> kBlockBits].get()[i & kBlockMask]; }
    std::uint64_t& entry(std::size_t i) { return blocks_[i >> kBlockBits].get()[i & kBlockMask]; }
    static std::size_t stored(std::size_t length) {
        return length >= kLongLength ? length + sizeof(std::uint64_t) : length;
    }
    bool inFile(std::uint64_t e) const { return chunks_[e >> (kLengthBits + kOffsetBits)].inFile; }
    // The bytes a line takes in the store's own chunks: none for a line kept in the file.
    std::size_t ownedLength(std::size_t i) const {
        return inFile(entry(i)) ? 0 : line(static_cast<std::int64_t>(i)).size();
    }
    void appendEntry(std::uint64_t e);
    std::uint64_t store(std::string_view text, LineForm form);
    void compactIfWasteful();
    void resizeSelection();

    std::vector<Chunk> chunks_;
    std::vector<BigArray<std::uint64_t>> blocks_;
    std::size_t count_ = 0;
    std::vector<std::uint64_t> selected_;
    std::size_t liveBytes_ = 0;
    std::size_t garbageBytes_ = 0;
    std::size_t nextChunkSize_ = 0;
    std::shared_ptr<const MappedFile> file_;
    const std::uint8_t* table_ = nullptr;
};

}  // namespace engine
