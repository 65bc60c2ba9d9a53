#pragma once
// Compact storage for millions of lines: the bytes live in a few large chunks, each line is an
// entry of an offset table, and the selection is a bit set. Replaced lines leave garbage behind,
// which is compacted away once it outweighs the live bytes.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class LineStore {
  public:
    std::int64_t count() const { return static_cast<std::int64_t>(entries_.size()); }
    std::string_view line(std::int64_t i) const {
        const Entry& e = entries_[static_cast<std::size_t>(i)];
        return {chunks_[e.chunk].data.get() + e.offset, e.length};
    }
    void append(std::string_view text);
    void replace(std::int64_t i, std::string_view text);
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

    std::size_t liveBytes() const { return liveBytes_; }

  private:
    struct Entry {
        std::uint32_t chunk;
        std::uint32_t offset;
        std::uint32_t length;
    };
    struct Chunk {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        std::size_t used = 0;
    };

    Entry store(std::string_view text);
    void compactIfWasteful();
    void resizeSelection();

    std::vector<Chunk> chunks_;
    std::vector<Entry> entries_;
    std::vector<std::uint64_t> selected_;
    std::size_t liveBytes_ = 0;
    std::size_t garbageBytes_ = 0;
    std::size_t nextChunkSize_ = 0;
};

}  // namespace engine
