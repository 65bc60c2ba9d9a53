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
// replaced one gets a copy of its own.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "big_pages.h"
#include "line_text.h"
#include "mapped_file.h"

namespace engine {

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
        const char* text = chunks_[position >> kOffsetBits].base + (position & kOffsetMask);
        std::size_t length = e & kLengthMask;
        if (length == kLongLength) {
            // A line this long keeps its length in front of its bytes.
            std::uint64_t real;
            __builtin_memcpy(&real, text, sizeof real);
            return {text + sizeof real, real};
        }
        return {text, length};
    }
    void append(std::string_view text, LineForm form = LineForm::Windows);
    // Lets lines be kept as places in `file`, which the store holds on to until clear(). Only
    // on an empty store.
    void holdFile(std::shared_ptr<const MappedFile> file);
    // A line whose bytes lie in the held file's mapping: its place is kept, not its bytes,
    // which are not even looked at. A line too long for an entry's length is copied.
    void appendInFile(std::string_view inFile, LineForm form = LineForm::Windows);
    void replace(std::int64_t i, std::string_view text, LineForm form = LineForm::Windows);
    void remove(std::int64_t i);
    std::int64_t removeSelected();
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
    // appended to or written).
    struct Chunk {
        BigArray<char> data;
        std::size_t used = 0;
        const char* base = nullptr;
        bool inFile = false;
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
};

}  // namespace engine
