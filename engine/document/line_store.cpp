/*
 * Keeps text in chunks and finds it through a table of packed entries, so moving a line moves only
 * its entry. New text goes through store, which copies it and gives back an entry for appendEntry,
 * replace or insert to put in the table. Replacing and removing turn live bytes into garbage, and
 * compactIfWasteful may then copy the live text into new chunks, which ends views that `line` gave
 * out. A held file's windows are the first chunks, and owned ones follow.
 */
#include "line_store.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace engine {
namespace {
constexpr std::size_t kMinChunk = kHugePage;
constexpr std::size_t kMaxChunk = std::size_t{1} << 26;
}  // namespace

// The hint sizes only the next chunk to be made, and clear drops it, so it has to be given after
// clear and after a holdFile that clears.
void LineStore::reserveBytes(std::size_t bytes) {
    nextChunkSize_ = std::clamp(bytes, kMinChunk, kMaxChunk);
}

// Copies the text but adds no line and never compacts, so entries it has given stay good until the
// caller places them.
std::uint64_t LineStore::store(std::string_view text, LineForm form) {
    const std::size_t need = stored(text.size());
    if (chunks_.empty() || chunks_.back().inFile ||
        chunks_.back().data.size() - chunks_.back().used < need) {
        if (chunks_.size() == kMaxChunks) throw std::bad_alloc();
        const std::size_t size = std::max({nextChunkSize_, kMinChunk, need});
        // Huge pages once the text is known to be big: a small file's first chunk stays in
        // ordinary pages.
        Chunk fresh;
        fresh.data = BigArray<char>(size, !chunks_.empty() || size > kMinChunk);
        fresh.base = fresh.data.get();
        chunks_.push_back(std::move(fresh));
        // Later chunks grow, so a long read needs few of them.
        nextChunkSize_ = std::min(size * 2, kMaxChunk);
    }
    Chunk& c = chunks_.back();
    char* to = c.data.get() + c.used;
    std::size_t length = text.size();
    // The length field tops out at 8,388,607, which serves as the mark of a long line: the real
    // length goes in eight bytes before the text, so 10,000,000 bytes take 10,000,008.
    if (length >= kLongLength) {
        const std::uint64_t real = length;
        std::memcpy(to, &real, sizeof real);
        length = kLongLength;
    }
    if (!text.empty()) std::memcpy(to + (need - text.size()), text.data(), text.size());
    const std::uint64_t position = (std::uint64_t{chunks_.size() - 1} << kOffsetBits) | c.used;
    c.used += need;
    // A chunk larger than an offset can reach holds this one line only.
    if (c.data.size() > kMaxChunk) c.used = c.data.size();
    liveBytes_ += text.size();
    return (position << kLengthBits) | (form == LineForm::Utf8 ? kWideBit : 0) | length;
}

void LineStore::resizeSelection() {
    selected_.resize((count_ + 63) / 64, 0);
}

void LineStore::append(std::string_view text, LineForm form) {
    appendEntry(store(text, form));
}

TranslatedWindow::TranslatedWindow(const char* source, std::size_t size,
                                   const std::uint8_t* table)
    : source_(source),
      size_(size),
      table_(table),
      // Only the regions written take memory: the rest is address space.
      data_(std::max<std::size_t>(size, 1)),
      ready_(new std::atomic<bool>[(size >> kRegionBits) + 1]()) {}

// The lock makes a second thread wait and then find the flag set. Region 3 covers bytes 6,291,456
// to 8,388,607, or up to the window's end if that comes sooner.
void TranslatedWindow::translate(std::size_t region) const {
    const std::lock_guard<std::mutex> hold(translating_);
    if (ready_[region].load(std::memory_order_relaxed)) return;  // the other thread did
    const std::size_t from = region << kRegionBits;
    const std::size_t to = std::min(size_, from + (std::size_t{1} << kRegionBits));
    const auto* in = reinterpret_cast<const std::uint8_t*>(source_);
    char* out = data_.get();
    for (std::size_t k = from; k < to; ++k) out[k] = static_cast<char>(table_[in[k]]);
    // Set last and with release, to pair with the acquire in `need`: a thread that sees the flag
    // without the lock also sees the translated bytes.
    ready_[region].store(true, std::memory_order_release);
}

void LineStore::holdFile(std::shared_ptr<const MappedFile> file, const std::uint8_t* table) {
    // clear also drops `file_` and `table_`, so it has to run before they are set.
    if (count_ > 0 || !chunks_.empty()) clear();
    file_ = std::move(file);
    table_ = table;
    if (!file_) return;
    // One window more than the full ones, so that the file's very end has one too: a 64 MiB file
    // gets two, and an empty line at its end falls in the second, which is empty.
    const std::size_t windows = (file_->size() >> kOffsetBits) + 1;
    // The windows share the 16,384 chunk numbers with owned chunks. `table_` stays set when the
    // file is let go, so appendInFile still translates what it copies.
    if (windows >= kMaxChunks) {
        file_.reset();  // then every line is copied
        return;
    }
    const char* base = reinterpret_cast<const char*>(file_->data());
    for (std::size_t w = 0; w < windows; ++w) {
        Chunk c;
        c.base = base + (w << kOffsetBits);
        c.inFile = true;
        if (table_) {
            const std::size_t size =
                std::min(file_->size() - std::min(file_->size(), w << kOffsetBits),
                         std::size_t{1} << kOffsetBits);
            c.seen = std::make_unique<TranslatedWindow>(c.base, size, table_);
            c.base = c.seen->data();
        }
        chunks_.push_back(std::move(c));
    }
}

void LineStore::appendInFile(std::string_view inFile, LineForm form) {
    const char* base = file_ ? reinterpret_cast<const char*>(file_->data()) : nullptr;
    // A length at the mark would make `line` look for a stored length in front of the text, which
    // the file does not have.
    if (!base || inFile.size() >= kLongLength || inFile.data() < base ||
        inFile.data() + inFile.size() > base + file_->size()) {
        if (!table_) {
            append(inFile, form);
            return;
        }
        std::string seen(inFile.size(), '\0');
        for (std::size_t k = 0; k < inFile.size(); ++k)
            seen[k] = static_cast<char>(table_[static_cast<std::uint8_t>(inFile[k])]);
        append(seen, form);
        return;
    }
    // The windows are the first chunks, in the file's order.
    const auto offset = static_cast<std::uint64_t>(inFile.data() - base);
    // The file offset serves as the position unchanged: offset 67,108,869 is 2^26 + 5 and so reads
    // as window 1, place 5.
    appendEntry((offset << kLengthBits) | (form == LineForm::Utf8 ? kWideBit : 0) | inFile.size());
}

void LineStore::appendEntry(std::uint64_t e) {
    // The first block in huge pages too once a file is held (a mapped file is 1 MiB or more):
    // its 2 MiB in ordinary pages were 512 faults of a big file's open.
    if ((count_ & kBlockMask) == 0 && (count_ >> kBlockBits) == blocks_.size())
        blocks_.emplace_back(kBlockMask + 1, !blocks_.empty() || file_ != nullptr);
    blocks_[count_ >> kBlockBits].get()[count_ & kBlockMask] = e;
    ++count_;
    // A new word starts at zero, and remove clears the bit it frees, so a new line does not start
    // out selected.
    if (selected_.size() * 64 < count_) selected_.push_back(0);
}

void LineStore::replace(std::int64_t i, std::string_view text, LineForm form) {
    auto k = static_cast<std::size_t>(i);
    std::uint64_t& e = entry(k);
    const std::size_t old = ownedLength(k);
    // Only an owned line can be written over, and both texts must be on the same side of the long
    // mark, since a long line's entry points at its stored length and a short one's at its text.
    if (!inFile(e) && text.size() <= old && (text.size() >= kLongLength) == (old >= kLongLength)) {
        // Fits in place: no garbage beyond the shortfall.
        char* at = const_cast<char*>(line(i).data());
        // memmove, since `text` may be a part of this very line.
        if (!text.empty()) std::memmove(at, text.data(), text.size());
        if (text.size() >= kLongLength) {
            const std::uint64_t real = text.size();
            std::memcpy(at - sizeof real, &real, sizeof real);
        } else {
            e = (e & ~kLengthMask) | text.size();
        }
        e = form == LineForm::Utf8 ? (e | kWideBit) : (e & ~kWideBit);
        liveBytes_ -= old - text.size();
        garbageBytes_ += old - text.size();
    } else {
        const std::uint64_t fresh = store(text, form);
        entry(k) = fresh;
        liveBytes_ -= old;
        garbageBytes_ += old;
    }
    setSelected(i, false);
    compactIfWasteful();
}

void LineStore::remove(std::int64_t i) {
    auto k = static_cast<std::size_t>(i);
    const std::size_t old = ownedLength(k);
    liveBytes_ -= old;
    garbageBytes_ += old;
    for (std::size_t j = k; j + 1 < count_; ++j) entry(j) = entry(j + 1);
    --count_;
    // Shift the selection bits above k down by one.
    const std::size_t n = count_;
    for (std::size_t j = k; j < n; ++j)
        setSelected(static_cast<std::int64_t>(j), isSelected(static_cast<std::int64_t>(j + 1)));
    // The bit past the new end still holds the old last line's mark, which the next append would
    // take over.
    if (n < selected_.size() * 64) selected_[n >> 6] &= ~(std::uint64_t{1} << (n & 63));
    resizeSelection();
    compactIfWasteful();
}

std::int64_t LineStore::removeSelected() {
    std::size_t out = 0;
    const std::size_t n = count_;
    for (std::size_t j = 0; j < n; ++j) {
        if (isSelected(static_cast<std::int64_t>(j))) {
            const std::size_t length = ownedLength(j);
            liveBytes_ -= length;
            garbageBytes_ += length;
            continue;
        }
        entry(out++) = entry(j);
    }
    count_ = out;
    // Blocks past the last entry go back.
    blocks_.resize((count_ + kBlockMask) >> kBlockBits);
    selected_.assign((out + 63) / 64, 0);
    compactIfWasteful();
    return static_cast<std::int64_t>(n - out);
}

void LineStore::insert(const std::vector<Inserted>& lines) {
    if (lines.empty()) return;
    std::vector<std::uint64_t> fresh;
    fresh.reserve(lines.size());
    for (const Inserted& l : lines) fresh.push_back(store(l.text, l.form));
    std::size_t from = count_;
    for (std::size_t k = 0; k < lines.size(); ++k) appendEntry(0);
    // From the end down, each kept entry moves up by the number of new lines below it.
    std::size_t to = count_;
    for (std::size_t next = lines.size(); next > 0; --next) {
        // With A B stored and X going to 1, B moves from 1 to 2, X lands at 1 and A is left alone.
        const auto at = static_cast<std::size_t>(lines[next - 1].at);
        while (to > at + 1) entry(--to) = entry(--from);
        entry(--to) = fresh[next - 1];
    }
    clearSelection();
}

void LineStore::clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    blocks_.clear();
    blocks_.shrink_to_fit();
    count_ = 0;
    selected_.clear();
    selected_.shrink_to_fit();
    liveBytes_ = garbageBytes_ = 0;
    nextChunkSize_ = 0;
    file_.reset();
    table_ = nullptr;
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
    // Waits until garbage is at least eight smallest chunks and no less than the live bytes, so a
    // pass copies no more than it frees.
    if (garbageBytes_ < kMinChunk * 8 || garbageBytes_ < liveBytes_) return;
    std::vector<Chunk> old = std::move(chunks_);
    chunks_.clear();
    // The file's windows keep their places, which entries name; only owned chunks are new.
    for (Chunk& c : old) {
        if (!c.inFile) break;
        Chunk w;
        w.base = c.base;
        w.inFile = true;
        w.seen = std::move(c.seen);
        chunks_.push_back(std::move(w));
    }
    nextChunkSize_ = std::clamp(liveBytes_, kMinChunk, kMaxChunk);
    liveBytes_ = garbageBytes_ = 0;
    for (std::size_t j = 0; j < count_; ++j) {
        const std::uint64_t e = entry(j);
        const std::uint64_t position = e >> kLengthBits;
        if (old[position >> kOffsetBits].inFile) continue;
        const char* text = old[position >> kOffsetBits].base + (position & kOffsetMask);
        std::size_t length = e & kLengthMask;
        if (length == kLongLength) {
            std::uint64_t real;
            std::memcpy(&real, text, sizeof real);
            text += sizeof real;
            length = real;
        }
        // The text still lies in `old`, which is freed only on return, while store fills `chunks_`
        // and counts the live bytes afresh.
        entry(j) = store({text, length}, (e & kWideBit) ? LineForm::Utf8 : LineForm::Windows);
    }
}

}  // namespace engine
