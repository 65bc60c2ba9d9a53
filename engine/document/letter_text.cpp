/*
 * Turns one UTF-8 line into Windows-1251 bytes and notes where characters were lost. The loop
 * takes one character a turn, decoded by SequenceAt, while `nextLost` moves through the reader's
 * records in step with it, so carried and new records come out in the order of their places in
 * `out`. Each place is taken before the output is added, so it points at the replacement.
 */
#include "letter_text.h"

#include <cstdint>

#include "cp1251.h"
#include "meaning_tables.h"

namespace engine {
namespace {

bool Continues(std::string_view s, std::size_t at) {
    return at < s.size() && (static_cast<std::uint8_t>(s[at]) & 0xC0) == 0x80;
}

// The length of the sequence that starts at `i` (b its first byte, at least 0x80) and its
// character; 0 when it is ill-formed, which the reader never gives but a line must survive.
std::size_t SequenceAt(std::string_view s, std::size_t i, std::uint8_t b, char32_t& cp) {
    std::size_t length;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (!Continues(s, i + k)) return 0;
        // Each continuing byte adds six bits: D0 96 starts as 0x10 and becomes 0x400 | 0x16 =
        // 0x416.
        cp = (cp << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
    }
    return length;
}

}  // namespace

void LetterLineToWindows(std::string_view utf8, std::span<const LostCharacter> lost,
                         std::string& out, std::vector<LostCharacter>& outLost) {
    out.clear();
    outLost.clear();
    out.reserve(utf8.size());
    auto nextLost = lost.begin();
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<std::uint8_t>(utf8[i]);
        // A plain byte with a record at it must take the long way below, or the record would be
        // carried to a later place.
        const bool lostHere = nextLost != lost.end() && nextLost->offset <= i;
        if (b < 0x80 && !lostHere) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp = b;
        std::size_t length = b < 0x80 ? 1 : SequenceAt(utf8, i, b, cp);
        const bool illFormed = length == 0;
        if (illFormed) length = 1;
        bool noted = false;
        // Takes the records that fall anywhere inside this character, even at its second or third
        // byte, and ties them to its one place in `out`.
        for (; nextLost != lost.end() && nextLost->offset < i + length; ++nextLost) {
            outLost.push_back({out.size(), nextLost->character, nextLost->kind});
            noted = true;
        }
        i += length;
        if (illFormed) {
            if (!noted) outLost.push_back({out.size(), b, LossKind::IllFormed});
            out += '?';
            continue;
        }
        const int w = cp < 0x10000 ? detail::Cp1251ByteOf(cp) : -1;
        if (w >= 0) {
            out += static_cast<char>(w);
            continue;
        }
        if (!noted)
            outLost.push_back(
                {out.size(), cp, IsBoxDrawing(cp) ? LossKind::BoxDrawing : LossKind::NoEquivalent});
        out += StandIn(cp);
    }
    for (; nextLost != lost.end(); ++nextLost)
        outLost.push_back({out.size(), nextLost->character, nextLost->kind});
}

}  // namespace engine
