/*
 * Keeps a dump's raw bytes and builds its rows of sixteen only when asked: offset, hex digits,
 * then characters. The characters come from the table given to StartDump until one has to differ
 * from it; from then on they are stored one per byte beside the raw bytes. Bytes dropped from the
 * front are counted in base_, so row indexes start again at zero while the printed offsets go on.
 */
#include "hex_rows.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {
constexpr std::size_t kRowBytes = 16;
// Offset and separator take 10 places, sixteen bytes 48, and a blank after each four bytes 4 more.
constexpr std::size_t kFullHexWidth = 62;
}  // namespace

void HexRows::StartDump(const CharTable& table, std::shared_ptr<const MappedFile> mapped) {
    table_ = table;
    raw_.start(std::move(mapped));
    chars_.clear();
    explicitChars_ = false;
    base_ = 0;
    rowAdded_ = false;
    finished_ = false;
}

// Fills chars_ from the table for the bytes still held; from here on chars_ must stay as long as
// raw_, index for index.
void HexRows::useExplicitChars() {
    if (explicitChars_) return;
    for (std::size_t k = 0; k < raw_.size(); ++k) chars_.push_back(table_[raw_[k]]);
    explicitChars_ = true;
}

// Needs at least one byte in the dump, as it overwrites the character of the last one.
void HexRows::makeCharsExplicit(std::uint8_t lastChar) {
    useExplicitChars();
    chars_.back() = lastChar;
}

void HexRows::clearAddedRows() {
    if (raw_.empty()) return;
    if (raw_.size() > kRowBytes) rowAdded_ = true;
    // While dumping, the bytes of the last (possibly full) row are the row under construction.
    std::size_t keepFrom = finished_ ? raw_.size() : ((raw_.size() - 1) / kRowBytes) * kRowBytes;
    // With 40 bytes in an unfinished dump 32 go and 8 stay; with 32, 16 stay. A finished dump lets
    // go of everything.
    raw_.dropFront(keepFrom);
    if (explicitChars_) chars_.dropFront(keepFrom);
    base_ += static_cast<std::int64_t>(keepFrom);
}

std::int64_t HexRows::rowCount() const {
    auto n = static_cast<std::int64_t>(raw_.size());
    if (n == 0) return 0;
    // The row under construction is not counted, even when full: 32 bytes give 1 row while dumping
    // and 2 once finished.
    std::int64_t added = (n - 1) / 16;
    return finished_ ? added + 1 : added;
}

// A full row has a fixed layout: filled in place, one resize per row.
void HexRows::appendFullRow(std::size_t start, std::string& out) const {
    constexpr char digits[] = "0123456789ABCDEF";
    std::size_t at = out.size();
    out.resize(at + 80);
    char* p = out.data() + at;
    auto position = static_cast<std::uint64_t>(base_) + start;
    for (int shift = 20; shift >= 0; shift -= 4) *p++ = digits[(position >> shift) & 15];
    std::memcpy(p, " :  ", 4);
    p += 4;
    // Sixteen bytes are read through this pointer, so start must begin a full row; appendRow sends
    // no other here.
    const std::uint8_t* bytes = raw_.run(start);
    for (std::size_t k = 0; k < kRowBytes; ++k) {
        *p++ = digits[bytes[k] >> 4];
        *p++ = digits[bytes[k] & 15];
        *p++ = ' ';
        if ((k & 3) == 3) *p++ = ' ';
    }
    *p++ = ' ';
    *p++ = ' ';
    if (explicitChars_) {
        std::memcpy(p, chars_.run(start), kRowBytes);
    } else {
        for (std::size_t k = 0; k < kRowBytes; ++k) p[k] = static_cast<char>(table_[bytes[k]]);
    }
}

std::size_t HexRows::rowBytes(std::int64_t i) const {
    // The subtraction is unsigned, so i must not lie past the rows held.
    return std::min(kRowBytes, raw_.size() - static_cast<std::size_t>(i) * kRowBytes);
}

std::string HexRows::row(std::int64_t i) const {
    std::string out;
    out.reserve(80);
    appendRow(i, out);
    return out;
}

void HexRows::appendRow(std::int64_t i, std::string& out) const {
    std::size_t start = static_cast<std::size_t>(i) * kRowBytes;
    std::size_t n = std::min(kRowBytes, raw_.size() - start);
    if (n == kRowBytes) {
        appendFullRow(start, out);
        return;
    }
    auto position = static_cast<std::uint64_t>(base_) + start;
    for (int shift : {16, 8, 0}) {
        auto h = ByteToHex(static_cast<std::uint8_t>(position >> shift));
        out.append(h.data(), 2);
    }
    out.append(" :  ");
    std::size_t hexStart = out.size() - 10;
    for (std::size_t k = 0; k < n; ++k) {
        auto h = ByteToHex(raw_[start + k]);
        out.append(h.data(), 2);
        out += ' ';
        if ((k + 1) % 4 == 0) out += ' ';
    }
    bool last = start + n == raw_.size();
    // A short row after others is padded so that its characters line up with theirs: 5 bytes fill
    // 26 places, and 36 blanks follow. A lone short row stays unpadded.
    bool padded = last && (rowAdded_ || base_ > 0 || start > 0);
    if (padded && out.size() - hexStart < kFullHexWidth)
        out.append(kFullHexWidth - (out.size() - hexStart), ' ');
    out.append("  ");
    for (std::size_t k = 0; k < n; ++k) out += static_cast<char>(charAt(start + k));
}

}  // namespace engine
