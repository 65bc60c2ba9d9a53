#pragma once
// The tables of the true rules, derived at compile time from the Unicode character of every byte
// of a one-byte code: the read keeps each byte's character, in the Windows form of a line where
// that code has it, else in UTF-8; the write puts the target's own byte for a character, else a
// look-alike (a stand-in), else "?".

#include <algorithm>
#include <array>
#include <cstdint>

#include "meaning_tables.h"
#include "unicode_pages.h"

namespace engine {

// The UTF-8 bytes of a character.
constexpr WriteBytes Utf8Of(char32_t cp) {
    WriteBytes w{};
    if (cp < 0x80) {
        w.bytes[w.count++] = static_cast<std::uint8_t>(cp);
    } else if (cp < 0x800) {
        w.bytes[w.count++] = static_cast<std::uint8_t>(0xC0 | (cp >> 6));
        w.bytes[w.count++] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        w.bytes[w.count++] = static_cast<std::uint8_t>(0xE0 | (cp >> 12));
        w.bytes[w.count++] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        w.bytes[w.count++] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    } else {
        w.bytes[w.count++] = static_cast<std::uint8_t>(0xF0 | (cp >> 18));
        w.bytes[w.count++] = static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        w.bytes[w.count++] = static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        w.bytes[w.count++] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
    }
    return w;
}

namespace detail {
// The Windows-1251 characters lie in U+0000-U+04FF and U+2000-U+212F: a lookup for each range.
struct WindowsBytes {
    std::array<std::int16_t, 0x500> low{};
    std::array<std::int16_t, 0x130> signs{};
};
inline constexpr WindowsBytes kWindowsBytes = [] {
    WindowsBytes t{};
    for (auto& b : t.low) b = -1;
    for (auto& b : t.signs) b = -1;
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = Cp1251CodePoint(static_cast<std::uint8_t>(b));
        if (cp < 0x500) t.low[cp] = static_cast<std::int16_t>(b);
        else if (cp >= 0x2000 && cp < 0x2130) t.signs[cp - 0x2000] = static_cast<std::int16_t>(b);
        else throw "a Windows-1251 character outside the two ranges";
    }
    return t;
}();
}  // namespace detail

// The Windows-1251 byte that holds a character in a line of the Windows form, or -1. The free
// byte 0x98 holds U+0098 and nothing else, so that a read of it comes back.
constexpr int WindowsByteOf(char32_t cp) {
    if (cp < 0x500) return detail::kWindowsBytes.low[cp];
    if (cp >= 0x2000 && cp < 0x2130) return detail::kWindowsBytes.signs[cp - 0x2000];
    return -1;
}

struct TrueReadTable {
    std::array<char32_t, 256> character{};
    std::array<std::int16_t, 256> windows{};  // the Windows-1251 byte, -1 where there is none
    std::array<WriteBytes, 256> utf8{};
    std::array<bool, 256> undefined{};  // kept, but told: the code leaves the byte free
    bool anyWide = false;
    bool anyUndefined = false;
};

constexpr TrueReadTable TrueRead(const HighHalf& from, bool windowsSource) {
    TrueReadTable t;
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = CodePointIn(from, static_cast<std::uint8_t>(b));
        t.character[b] = cp;
        t.windows[b] = static_cast<std::int16_t>(WindowsByteOf(cp));
        t.utf8[b] = Utf8Of(cp);
        t.anyWide |= t.windows[b] < 0;
        t.undefined[b] = windowsSource && FreeWindowsByte(from, b);
        t.anyUndefined |= t.undefined[b];
    }
    return t;
}

// A one-byte target: the Windows form's bytes through `fromWindows`; a character of a UTF-8 line
// by a binary search of the target's upper half.
struct TrueWriteTable {
    MultiByteTable fromWindows;
    std::array<char32_t, 128> highCharacters{};  // sorted
    std::array<std::uint8_t, 128> highBytes{};
    std::size_t highCount = 0;

    std::array<std::int16_t, 0x60> cyrillic{};  // U+0400-U+045F straight, -1 where none

    // The target's byte for a character, or -1.
    constexpr int byteOf(char32_t cp) const {
        if (cp < 0x80) return static_cast<int>(cp);
        if (cp >= 0x400 && cp < 0x460) return cyrillic[cp - 0x400];
        const auto end = highCharacters.begin() + static_cast<std::ptrdiff_t>(highCount);
        const auto at = std::lower_bound(highCharacters.begin(), end, cp);
        if (at == end || *at != cp) return -1;
        return highBytes[static_cast<std::size_t>(at - highCharacters.begin())];
    }
};

// What a character the target lacks becomes, and how the report tells it.
constexpr void PutInstead(char32_t cp, WriteBytes& out, bool& lost, LossKind& kind) {
    const std::string_view standIn = StandIn(cp);
    out = BytesOf(standIn);
    lost = true;
    kind = standIn == "?" ? LossKind::NoEquivalent : LossKind::Replaced;
}

constexpr TrueWriteTable TrueWrite(const HighHalf& to) {
    TrueWriteTable t;
    for (int b = 0x80; b < 0x100; ++b) {
        // A byte the code leaves free (Windows-1251 0x98 as U+0098) holds its own character.
        const char32_t cp = to[static_cast<std::size_t>(b - 0x80)];
        std::size_t k = t.highCount++;
        while (k > 0 && t.highCharacters[k - 1] > cp) {
            t.highCharacters[k] = t.highCharacters[k - 1];
            t.highBytes[k] = t.highBytes[k - 1];
            --k;
        }
        t.highCharacters[k] = cp;
        t.highBytes[k] = static_cast<std::uint8_t>(b);
    }
    for (char32_t cp = 0x400; cp < 0x460; ++cp) {
        t.cyrillic[cp - 0x400] = -1;
        for (std::size_t k = 0; k < t.highCount; ++k)
            if (t.highCharacters[k] == cp) t.cyrillic[cp - 0x400] = t.highBytes[k];
    }
    MultiByteTable& w = t.fromWindows;
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = Cp1251CodePoint(static_cast<std::uint8_t>(b));
        w.meaning[b] = cp;
        const int found = t.byteOf(cp);
        if (found >= 0) {
            w.out[b] = {{static_cast<std::uint8_t>(found)}, 1};
            continue;
        }
        PutInstead(cp, w.out[b], w.lost[b], w.kind[b]);
        w.anyLost = true;
    }
    return t;
}

// The Latin transliteration by the true rules: letters spelt out as always, Ё and ё as E and e
// (the transliteration has no letter for them), signs as look-alikes where there are some.
constexpr MultiByteTable TrueLatinWrite() {
    MultiByteTable t = MarkedLatinWrite();
    for (int w = 0x80; w < 0xC0; ++w) {
        if (!t.lost[w] || t.kind[w] == LossKind::Simplified) continue;
        PutInstead(t.meaning[w], t.out[w], t.lost[w], t.kind[w]);
    }
    return t;
}

}  // namespace engine
