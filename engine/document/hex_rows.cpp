#include "hex_rows.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace engine {
namespace {
constexpr std::size_t kRowBytes = 16;
constexpr std::size_t kFullHexWidth = 62;
// The offset's " :  ", 16 "XX " and a blank after every fourth: the hex column of a full row
// after its offset.
constexpr std::size_t kHexAfterOffset = 4 + 16 * 3 + 4;
constexpr char kDigits[] = "0123456789ABCDEF";
constexpr char32_t kReplacement = 0xFFFD;

// The hex digits of an offset or a size under the True rules: 6 below 16 MiB, then two more for
// each factor of 256, so that widths change seldom.
int DigitsFor(std::uint64_t value) {
    int digits = 6;
    while (digits < 16 && (value >> (4 * digits)) != 0) digits += 2;
    return digits;
}

char* PutUtf8(char* p, char32_t cp) {
    if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return p;
}

// A UTF-8 first byte: the length of its sequence (0: it starts none) and the range of the byte
// after it, which rules out overlong forms, surrogates and code points past U+10FFFF.
struct Utf8Lead {
    std::uint8_t length, lower, upper;
};
constexpr Utf8Lead LeadFor(std::uint8_t b) {
    if (b < 0x80) return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}
constexpr std::array<Utf8Lead, 256> kLeads = [] {
    std::array<Utf8Lead, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[static_cast<std::size_t>(b)] = LeadFor(static_cast<std::uint8_t>(b));
    return t;
}();

// What the bytes b[i..end) begin: the length of a well-formed sequence, with its character in
// cp; 0 when b[i] is ill-formed (the start of none, or of one that breaks off); -1 when they are
// the start of one cut by the end of a dump that goes on.
int Utf8SequenceAt(const std::uint8_t* b, std::size_t i, std::size_t end, bool more, char32_t& cp) {
    const Utf8Lead lead = kLeads[b[i]];
    if (lead.length <= 1) {
        cp = b[i];
        return lead.length;
    }
    cp = b[i] & (0x7F >> lead.length);
    for (std::size_t k = 1; k < lead.length; ++k) {
        if (i + k >= end) return more ? -1 : 0;
        const std::uint8_t c = b[i + k];
        if (c < (k == 1 ? lead.lower : 0x80) || c > (k == 1 ? lead.upper : 0xBF)) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return lead.length;
}

constexpr bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

void HexRows::StartDump(const CharTable& table, std::shared_ptr<const MappedFile> mapped,
                        const DumpSettings& settings) {
    table_ = table;
    raw_.start(std::move(mapped));
    chars_.clear();
    explicitChars_ = false;
    base_ = 0;
    rowAdded_ = false;
    finished_ = false;
    rules_ = settings.rules;
    source_ = rules_ == Rules::True ? settings.chars : DumpChars::Windows1251;
    charsFromBytes_ = source_ != DumpChars::Windows1251;
    knownDigits_ = rules_ == Rules::True && settings.knownSize >= 0
                       ? DigitsFor(static_cast<std::uint64_t>(settings.knownSize))
                       : 6;
    beforeCount_ = 0;
    bigEndian_ = false;
    if (rules_ == Rules::True) {
        const HighHalf& high = source_ == DumpChars::OneByte && settings.high != nullptr
                                   ? *settings.high
                                   : kCp1251HighHalf;
        for (int b = 0; b < 256; ++b) {
            Utf8Char& c = utf8Of_[static_cast<std::size_t>(b)];
            c.bytes = {};
            c.size = static_cast<std::uint8_t>(
                PutUtf8(c.bytes.data(), CodePointIn(high, static_cast<std::uint8_t>(b))) -
                c.bytes.data());
        }
    }
}

void HexRows::useExplicitChars() {
    if (explicitChars_ || charsFromBytes_) return;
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
    if (keepFrom == 0) return;
    // Only the multi-byte sources look at the bytes before a row; reading them here would
    // touch the mapped file's pages of a read that never shows them.
    if (source_ == DumpChars::Utf8 || source_ == DumpChars::Utf16) {
        if (base_ == 0) bigEndian_ = utf16BigEndian();
        beforeCount_ = std::min(keepFrom, before_.size());
        for (std::size_t k = 0; k < beforeCount_; ++k)
            before_[k] = raw_[keepFrom - beforeCount_ + k];
    }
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

std::size_t HexRows::charsStart(std::int64_t i) const {
    const std::size_t start = static_cast<std::size_t>(i) * kRowBytes;
    const std::size_t n = rowBytes(i);
    const std::size_t digits =
        rules_ == Rules::True
            ? static_cast<std::size_t>(offsetDigits(static_cast<std::uint64_t>(base_) + start))
            : 6;
    const std::size_t hex =
        n == kRowBytes || padded(start, n) ? kHexAfterOffset : 4 + n * 3 + n / 4;
    return digits + hex + 2;
}

bool HexRows::padded(std::size_t start, std::size_t n) const {
    const bool last = start + n == raw_.size();
    return last && (rowAdded_ || base_ > 0 || start > 0);
}

int HexRows::offsetDigits(std::uint64_t position) const {
    return std::max(knownDigits_, DigitsFor(position));
}

bool HexRows::utf16BigEndian() const {
    if (base_ > 0) return bigEndian_;
    return raw_.size() >= 2 && raw_[0] == 0xFE && raw_[1] == 0xFF;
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
    // A True row may take up to 16 offset digits and 4 bytes a character.
    out.reserve(rules_ == Rules::True ? 16 + kHexAfterOffset + 2 + kRowBytes * 4 + 4 : 80);
    appendRow(i, out);
    return out;
}

void HexRows::appendRow(std::int64_t i, std::string& out) const {
    std::size_t start = static_cast<std::size_t>(i) * kRowBytes;
    std::size_t n = std::min(kRowBytes, raw_.size() - start);
    if (rules_ == Rules::True) {
        appendTrueRow(start, n, out);
        return;
    }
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
    if (padded(start, n) && out.size() - hexStart < kFullHexWidth)
        out.append(kFullHexWidth - (out.size() - hexStart), ' ');
    out.append("  ");
    for (std::size_t k = 0; k < n; ++k) out += static_cast<char>(charAt(start + k));
}

void HexRows::appendTrueRow(std::size_t start, std::size_t n, std::string& out) const {
    const auto position = static_cast<std::uint64_t>(base_) + start;
    const auto digits = static_cast<std::size_t>(offsetDigits(position));
    const std::size_t at = out.size();
    // A character takes at most four bytes; four more for the last 4-byte store of the hex.
    out.resize(at + digits + kHexAfterOffset + 2 + kRowBytes * 4 + 4);
    char* const begin = out.data() + at;
    char* p = begin;
    for (std::size_t shift = 4 * digits; shift > 0; shift -= 4)
        *p++ = kDigits[(position >> (shift - 4)) & 15];
    std::memcpy(p, " :  ", 4);
    p += 4;
    const std::uint8_t* bytes = raw_.run(start);
    for (std::size_t k = 0; k < n; ++k) {
        std::memcpy(p, &kHexAndBlank[bytes[k]], 4);
        p += 3;
        if (k % 4 == 3) *p++ = ' ';
    }
    if (n < kRowBytes && padded(start, n)) {
        char* const hexEnd = begin + digits + kHexAfterOffset;
        std::memset(p, ' ', static_cast<std::size_t>(hexEnd - p));
        p = hexEnd;
    }
    *p++ = ' ';
    *p++ = ' ';
    // A character's four bytes are stored at once; its size moves on.
    auto put = [&p](const Utf8Char& c) {
        std::memcpy(p, c.bytes.data(), 4);
        p += c.size;
    };
    switch (source_) {
        case DumpChars::Windows1251:
            if (explicitChars_) {
                const std::uint8_t* chars = chars_.run(start);
                for (std::size_t k = 0; k < n; ++k) put(utf8Of_[chars[k]]);
            } else {
                for (std::size_t k = 0; k < n; ++k) put(utf8Of_[table_[bytes[k]]]);
            }
            break;
        case DumpChars::OneByte:
            for (std::size_t k = 0; k < n; ++k) put(utf8Of_[bytes[k]]);
            break;
        case DumpChars::Utf8:
            p = putUtf8Chars(start, n, p);
            break;
        case DumpChars::Utf16:
            p = putUtf16Chars(start, n, p);
            break;
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

HexRows::Window HexRows::window(std::size_t start, std::size_t n, std::size_t before,
                                std::size_t after) const {
    Window w;
    std::size_t k = 0;
    // A row's start is a multiple of 16: the bytes before it are all kept, or it is the first
    // row kept and they are the ones set aside when the view was cleared.
    if (start >= before) {
        for (std::size_t j = start - before; j < start; ++j) w.b[k++] = raw_[j];
    } else {
        for (std::size_t j = beforeCount_ - std::min(before, beforeCount_); j < beforeCount_; ++j)
            w.b[k++] = before_[j];
    }
    w.first = k;
    std::memcpy(w.b.data() + k, raw_.run(start), n);
    k += n;
    const std::size_t past = std::min(after, raw_.size() - (start + n));
    for (std::size_t j = 0; j < past; ++j) w.b[k++] = raw_[start + n + j];
    w.end = k;
    return w;
}

char* HexRows::putUtf8Chars(std::size_t start, std::size_t n, char* p) const {
    // Sequences are at most four bytes; three on either side of the row decide its bytes.
    const Window w = window(start, n, 3, 3);
    const bool more = !finished_;
    const std::size_t rowEnd = w.first + n;
    // Bytes before `covered` continue a sequence already shown.
    std::size_t covered = w.first;
    char32_t cp = 0;
    // A sequence the row's first byte continues starts at the nearest byte before it that is not
    // a continuation byte; a well-formed lead byte is never part of an earlier sequence.
    for (std::size_t q = w.first; q > 0;) {
        --q;
        if ((w.b[q] & 0xC0) == 0x80) continue;
        const int length = Utf8SequenceAt(w.b.data(), q, w.end, more, cp);
        if (length < 0)
            covered = rowEnd;
        else if (q + static_cast<std::size_t>(length) > w.first)
            covered = q + static_cast<std::size_t>(length);
        break;
    }
    for (std::size_t k = w.first; k < rowEnd; ++k) {
        if (k < covered) {
            *p++ = '.';
            continue;
        }
        const int length = Utf8SequenceAt(w.b.data(), k, w.end, more, cp);
        if (length > 0) {
            p = PutUtf8(p, cp);
            covered = k + static_cast<std::size_t>(length);
        } else if (length == 0) {
            p = PutUtf8(p, kReplacement);
        } else {
            *p++ = '.';
            covered = rowEnd;
        }
    }
    return p;
}

char* HexRows::putUtf16Chars(std::size_t start, std::size_t n, char* p) const {
    // Rows start at even offsets, so at a unit; the unit before decides a low surrogate, the one
    // after a high one.
    const Window w = window(start, n, 2, 2);
    const bool bigEndian = utf16BigEndian();
    const bool more = !finished_;
    auto unitAt = [&](std::size_t i) -> char32_t {
        return bigEndian ? char32_t{w.b[i]} << 8 | w.b[i + 1] : char32_t{w.b[i + 1]} << 8 | w.b[i];
    };
    const std::size_t rowEnd = w.first + n;
    std::size_t k = w.first;
    if (base_ == 0 && start == 0 && n >= 2 &&
        ((w.b[0] == 0xFF && w.b[1] == 0xFE) || (w.b[0] == 0xFE && w.b[1] == 0xFF))) {
        *p++ = '.';
        *p++ = '.';
        k += 2;
    }
    for (; k < rowEnd; k += 2) {
        if (k + 1 >= w.end) {  // an odd byte at the dump's end
            p = PutUtf8(p, more ? char32_t{'.'} : kReplacement);
            break;
        }
        const char32_t unit = unitAt(k);
        char32_t cp = unit;
        if (IsHighSurrogate(unit)) {
            if (k + 3 >= w.end) {
                cp = more ? char32_t{'.'} : kReplacement;  // more: its partner may still come
            } else if (IsLowSurrogate(unitAt(k + 2))) {
                cp = 0x10000 + ((unit - 0xD800) << 10) + (unitAt(k + 2) - 0xDC00);
                p = PutUtf8(p, cp);
                *p++ = '.';
                if (k + 2 < rowEnd) {
                    *p++ = '.';
                    *p++ = '.';
                }
                k += 2;
                continue;
            } else {
                cp = kReplacement;
            }
        } else if (IsLowSurrogate(unit)) {
            const bool paired = k >= 2 && IsHighSurrogate(unitAt(k - 2));
            cp = paired ? '.' : kReplacement;
        }
        p = PutUtf8(p, cp);
        *p++ = '.';
    }
    return p;
}

}  // namespace engine
