/*
 * Copies each line's bytes into the last chunk and records chunk, offset and length in a table, so
 * dropping a line moves table entries and not text. The selection bits run parallel to the table
 * by index, so an edit that shifts entries must shift or reset them too. The edits keep counts of
 * live and garbage bytes, and these decide when compactIfWasteful() copies the live lines into
 * fresh chunks. That copy frees the old chunks, so a view got from line() does not outlive it.
 */
#include "line_store.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {
constexpr std::size_t kMinChunk = std::size_t{1} << 20;
constexpr std::size_t kMaxChunk = std::size_t{1} << 26;
}  // namespace

void LineStore::reserveBytes(std::size_t bytes) {
    nextChunkSize_ = std::clamp(bytes, kMinChunk, kMaxChunk);
    // Counts on about 64 bytes a line: a hint of 6400 bytes makes room for 100 more entries.
    entries_.reserve(entries_.size() + bytes / 64);
}

LineStore::Entry LineStore::store(std::string_view text) {
    if (chunks_.empty() || chunks_.back().size - chunks_.back().used < text.size()) {
        // A line has to lie whole in one chunk, so one longer than the planned size gets a chunk
        // of its own length. After clear() the plan is 0 and kMinChunk takes over.
        std::size_t size = std::max({nextChunkSize_, kMinChunk, text.size()});
        chunks_.push_back({std::make_unique_for_overwrite<char[]>(size), size, 0});
        // Later chunks grow, so a long read needs few of them.
        nextChunkSize_ = std::min(size * 2, kMaxChunk);
    }
    Chunk& c = chunks_.back();
    if (!text.empty()) std::memcpy(c.data.get() + c.used, text.data(), text.size());
    // The offset is the fill level before this text, so the entry is built before used moves on.
    Entry e{static_cast<std::uint32_t>(chunks_.size() - 1), static_cast<std::uint32_t>(c.used),
            static_cast<std::uint32_t>(text.size())};
    c.used += text.size();
    liveBytes_ += text.size();
    return e;
}

void LineStore::resizeSelection() {
    selected_.resize((entries_.size() + 63) / 64, 0);
}

void LineStore::append(std::string_view text) {
    entries_.push_back(store(text));
    if (selected_.size() * 64 < entries_.size()) selected_.push_back(0);
}

void LineStore::replace(std::int64_t i, std::string_view text) {
    auto k = static_cast<std::size_t>(i);
    std::size_t old = entries_[k].length;
    if (text.size() <= old) {
        // Fits in place: no garbage beyond the shortfall.
        Chunk& c = chunks_[entries_[k].chunk];
        if (!text.empty())
            std::memmove(c.data.get() + entries_[k].offset, text.data(), text.size());
        entries_[k].length = static_cast<std::uint32_t>(text.size());
        liveBytes_ -= old - text.size();
        garbageBytes_ += old - text.size();
    } else {
        // From 10 bytes to 14, live bytes grow by 4 and garbage by 10: store() has already counted
        // the new 14.
        Entry e = store(text);
        entries_[k] = e;
        liveBytes_ -= old;
        garbageBytes_ += old;
    }
    setSelected(i, false);
    compactIfWasteful();
}

void LineStore::remove(std::int64_t i) {
    auto k = static_cast<std::size_t>(i);
    liveBytes_ -= entries_[k].length;
    garbageBytes_ += entries_[k].length;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(k));
    // Shift the selection bits above k down by one.
    std::size_t n = entries_.size();
    // Ascending order matters: bit j + 1 is read before the next step overwrites it.
    for (std::size_t j = k; j < n; ++j)
        setSelected(static_cast<std::int64_t>(j), isSelected(j + 1));
    // Bit n belonged to the last line before the erase. Left set, it would select the next line
    // appended, since append() does not clear bits.
    if (n < selected_.size() * 64) selected_[n >> 6] &= ~(std::uint64_t{1} << (n & 63));
    resizeSelection();
    compactIfWasteful();
}

std::int64_t LineStore::removeSelected() {
    std::size_t out = 0;
    std::size_t n = entries_.size();
    for (std::size_t j = 0; j < n; ++j) {
        if (isSelected(static_cast<std::int64_t>(j))) {
            liveBytes_ -= entries_[j].length;
            garbageBytes_ += entries_[j].length;
            continue;
        }
        // out cannot pass j, so no entry is overwritten before it is read.
        entries_[out++] = entries_[j];
    }
    entries_.resize(out);
    selected_.assign((out + 63) / 64, 0);
    compactIfWasteful();
    return static_cast<std::int64_t>(n - out);
}

void LineStore::clear() {
    chunks_.clear();
    entries_.clear();
    entries_.shrink_to_fit();
    selected_.clear();
    liveBytes_ = garbageBytes_ = 0;
    nextChunkSize_ = 0;
}

void LineStore::setSelected(std::int64_t i, bool on) {
    auto k = static_cast<std::size_t>(i);
    std::uint64_t bit = std::uint64_t{1} << (k & 63);
    if (on)
        selected_[k >> 6] |= bit;
    else
        selected_[k >> 6] &= ~bit;
}

void LineStore::clearSelection() {
    std::fill(selected_.begin(), selected_.end(), 0);
}

std::int64_t LineStore::selectedCount() const {
    std::int64_t n = 0;
    for (auto w : selected_) n += __builtin_popcountll(w);
    return n;
}

void LineStore::compactIfWasteful() {
    // Waits for at least 16 MiB of garbage that also matches the live bytes, so small stores are
    // not copied over and over.
    if (garbageBytes_ < kMinChunk * 16 || garbageBytes_ < liveBytes_) return;
    std::vector<Chunk> old = std::move(chunks_);
    chunks_.clear();
    nextChunkSize_ = std::clamp(liveBytes_, kMinChunk, kMaxChunk);
    // store() counts each line again, so both totals start from zero.
    liveBytes_ = garbageBytes_ = 0;
    for (Entry& e : entries_) {
        std::string_view text(old[e.chunk].data.get() + e.offset, e.length);
        e = store(text);
    }
}

}  // namespace engine
