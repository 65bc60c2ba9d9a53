#include "hex_rows.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace engine {
namespace {
constexpr std::size_t kRowBytes = 16;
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

void HexRows::useExplicitChars() {
    if (explicitChars_) return;
    for (std::size_t k = 0; k < raw_.size(); ++k) chars_.push_back(table_[raw_[k]]);
    explicitChars_ = true;
}

void HexRows::makeCharsExplicit(std::uint8_t lastChar) {
    useExplicitChars();
    chars_.back() = lastChar;
}

void HexRows::clearAddedRows() {
    if (raw_.empty()) return;
    if (raw_.size() > kRowBytes) rowAdded_ = true;
    // While dumping, the bytes of the last (possibly full) row are the row under construction.
    std::size_t keepFrom = finished_ ? raw_.size() : ((raw_.size() - 1) / kRowBytes) * kRowBytes;
    raw_.dropFront(keepFrom);
    if (explicitChars_) chars_.dropFront(keepFrom);
    base_ += static_cast<std::int64_t>(keepFrom);
}

std::int64_t HexRows::rowCount() const {
    auto n = static_cast<std::int64_t>(raw_.size());
    if (n == 0) return 0;
    std::int64_t added = (n - 1) / 16;
    return finished_ ? added + 1 : added;
}

// "XX " of every byte as one 4-byte store; the fourth byte is overwritten by what follows.
constexpr std::array<std::uint32_t, 256> kHexAndBlank = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t b = 0; b < 256; ++b)
        t[b] = static_cast<std::uint32_t>(static_cast<std::uint8_t>(digits[b >> 4])) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(digits[b & 15])) << 8 |
               std::uint32_t{' '} << 16 | std::uint32_t{' '} << 24;
    return t;
}();

// A full row has a fixed layout: filled in place, one resize per row.
void HexRows::appendFullRow(std::size_t start, std::string& out) const {
    constexpr char digits[] = "0123456789ABCDEF";
    std::size_t at = out.size();
    // Four bytes of room past the row for the last 4-byte store.
    out.resize(at + 84);
    char* p = out.data() + at;
    auto position = static_cast<std::uint64_t>(base_) + start;
    for (int shift = 20; shift >= 0; shift -= 4) *p++ = digits[(position >> shift) & 15];
    std::memcpy(p, " :  ", 4);
    p += 4;
    const std::uint8_t* bytes = raw_.run(start);
    for (std::size_t k = 0; k < kRowBytes; k += 4) {
        for (std::size_t j = 0; j < 4; ++j, p += 3) std::memcpy(p, &kHexAndBlank[bytes[k + j]], 4);
        *p++ = ' ';  // the blank after every fourth byte
    }
    *p++ = ' ';
    *p++ = ' ';
    if (explicitChars_) {
        std::memcpy(p, chars_.run(start), kRowBytes);
    } else {
        for (std::size_t k = 0; k < kRowBytes; ++k) p[k] = static_cast<char>(table_[bytes[k]]);
    }
    out.resize(at + 80);
}

std::size_t HexRows::rowBytes(std::int64_t i) const {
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
    bool padded = last && (rowAdded_ || base_ > 0 || start > 0);
    if (padded && out.size() - hexStart < kFullHexWidth)
        out.append(kFullHexWidth - (out.size() - hexStart), ' ');
    out.append("  ");
    for (std::size_t k = 0; k < n; ++k) out += static_cast<char>(charAt(start + k));
}

}  // namespace engine
