#pragma once
// The one-byte codes that are defined by the Unicode character of each byte (ISO 8859-5, Mac
// Cyrillic), and the Windows-1251 code the program holds its lines in, as code points. From them
// the byte tables of reading (code -> Windows-1251) and writing (Windows-1251 -> code) are derived
// at compile time; a character that the other side lacks becomes "?" and is marked as lost.

#include <array>
#include <cstdint>

#include "code_pages.h"
#include "cp1251.h"
#include "loss_kind.h"

namespace engine {

// The characters of bytes 0x80-0xFF; bytes below 0x80 are ASCII in every such code.
using HighHalf = std::array<char32_t, 128>;

inline constexpr HighHalf kIso88595High = [] {
    HighHalf t{};
    for (int b = 0x80; b <= 0xA0; ++b) t[b - 0x80] = static_cast<char32_t>(b);
    for (int b = 0xA1; b <= 0xFF; ++b) t[b - 0x80] = static_cast<char32_t>(0x0401 + (b - 0xA1));
    t[0xAD - 0x80] = 0x00AD;  // soft hyphen
    t[0xF0 - 0x80] = 0x2116;  // numero sign
    t[0xFD - 0x80] = 0x00A7;  // section sign
    return t;
}();

// Mac Cyrillic as Apple's table has had it since Mac OS 9 (and the WHATWG encoding standard's
// x-mac-cyrillic, and Python): 0xFF is the euro sign, where glibc's MAC-CYRILLIC still has the
// currency sign of the older table.
inline constexpr HighHalf kMacCyrillicHigh = [] {
    HighHalf t{};
    for (int b = 0x80; b <= 0x9F; ++b) t[b - 0x80] = static_cast<char32_t>(0x0410 + (b - 0x80));
    constexpr char32_t a0ToDf[64] = {
        0x2020, 0x00B0, 0x0490, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x0406, 0x00AE, 0x00A9, 0x2122,
        0x0402, 0x0452, 0x2260, 0x0403, 0x0453, 0x221E, 0x00B1, 0x2264, 0x2265, 0x0456, 0x00B5,
        0x0491, 0x0408, 0x0404, 0x0454, 0x0407, 0x0457, 0x0409, 0x0459, 0x040A, 0x045A, 0x0458,
        0x0405, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x040B,
        0x045B, 0x040C, 0x045C, 0x0455, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7,
        0x201E, 0x040E, 0x045E, 0x040F, 0x045F, 0x2116, 0x0401, 0x0451, 0x044F};
    for (int i = 0; i < 64; ++i) t[0x20 + i] = a0ToDf[i];
    for (int b = 0xE0; b <= 0xFE; ++b) t[b - 0x80] = static_cast<char32_t>(0x0430 + (b - 0xE0));
    t[0xFF - 0x80] = 0x20AC;
    return t;
}();

// The character of a Windows-1251 byte (0x98, which the code leaves free, as U+0098).
constexpr char32_t Cp1251CodePoint(std::uint8_t b) {
    if (b < 0x80) return b;
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    return detail::kCp1251High[b - 0x80];
}

// Windows-1251 itself, 0x98 included as U+0098.
inline constexpr HighHalf kCp1251HighHalf = [] {
    HighHalf t{};
    for (int b = 0x80; b < 0x100; ++b) t[b - 0x80] = Cp1251CodePoint(static_cast<std::uint8_t>(b));
    return t;
}();

// DOS (IBM 866).
inline constexpr HighHalf kCp866High = [] {
    HighHalf t{};
    for (int b = 0x80; b <= 0xAF; ++b) t[b - 0x80] = static_cast<char32_t>(0x0410 + (b - 0x80));
    constexpr char32_t b0ToDf[48] = {
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563,
        0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
        0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
        0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
        0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
    for (int i = 0; i < 48; ++i) t[0x30 + i] = b0ToDf[i];
    for (int b = 0xE0; b <= 0xEF; ++b) t[b - 0x80] = static_cast<char32_t>(0x0440 + (b - 0xE0));
    constexpr char32_t f0ToFf[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457,
                                     0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A,
                                     0x2116, 0x00A4, 0x25A0, 0x00A0};
    for (int i = 0; i < 16; ++i) t[0x70 + i] = f0ToFf[i];
    return t;
}();

// KOI8-R as its standard has it: box drawing and signs below 0xC0 (Ё and ё at 0xB3 and 0xA3),
// the letters in KOI order above.
inline constexpr HighHalf kKoi8rHigh = [] {
    HighHalf t{};
    constexpr char32_t x80ToBf[64] = {
        0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518, 0x251C, 0x2524, 0x252C, 0x2534, 0x253C,
        0x2580, 0x2584, 0x2588, 0x258C, 0x2590, 0x2591, 0x2592, 0x2593, 0x2320, 0x25A0, 0x2219,
        0x221A, 0x2248, 0x2264, 0x2265, 0x00A0, 0x2321, 0x00B0, 0x00B2, 0x00B7, 0x00F7, 0x2550,
        0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556, 0x2557, 0x2558, 0x2559, 0x255A,
        0x255B, 0x255C, 0x255D, 0x255E, 0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564,
        0x2565, 0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9};
    for (int i = 0; i < 64; ++i) t[i] = x80ToBf[i];
    for (int i = 0; i < 64; ++i)
        t[0x40 + i] = Cp1251CodePoint(KoiOrder[static_cast<std::size_t>(i)]);
    return t;
}();

// The Ukrainian and Belarusian codes, as glibc has them. KOI8-U puts the Ukrainian letters in
// eight of KOI8-R's box drawing places; KOI8-RU adds Belarusian ў and Ў and fills KOI8-R's signs
// with quotes and dashes; CP1125 is DOS with Ґґ Єє Іі Її in 0xF2-0xF9.
inline constexpr HighHalf kKoi8uHigh = [] {
    HighHalf t = kKoi8rHigh;
    t[0xA4 - 0x80] = 0x0454;  // є
    t[0xA6 - 0x80] = 0x0456;  // і
    t[0xA7 - 0x80] = 0x0457;  // ї
    t[0xAD - 0x80] = 0x0491;  // ґ
    t[0xB4 - 0x80] = 0x0404;
    t[0xB6 - 0x80] = 0x0406;
    t[0xB7 - 0x80] = 0x0407;
    t[0xBD - 0x80] = 0x0490;
    return t;
}();

inline constexpr HighHalf kKoi8ruHigh = [] {
    HighHalf t = kKoi8uHigh;
    t[0x93 - 0x80] = 0x201C;
    t[0x96 - 0x80] = 0x201D;
    t[0x97 - 0x80] = 0x2014;
    t[0x98 - 0x80] = 0x2116;
    t[0x99 - 0x80] = 0x2122;
    t[0x9B - 0x80] = 0x00BB;
    t[0x9C - 0x80] = 0x00AE;
    t[0x9D - 0x80] = 0x00AB;
    t[0x9F - 0x80] = 0x00A4;
    t[0xAE - 0x80] = 0x045E;  // ў
    t[0xBE - 0x80] = 0x040E;
    return t;
}();

inline constexpr HighHalf kCp1125High = [] {
    HighHalf t = kCp866High;
    constexpr char32_t f2ToF9[8] = {0x0490, 0x0491, 0x0404, 0x0454,
                                    0x0406, 0x0456, 0x0407, 0x0457};
    for (int i = 0; i < 8; ++i) t[0x72 + i] = f2ToF9[i];
    return t;
}();

// Windows-1252, the Western European code, as glibc's CP1252 has it: 0xA0-0xFF are Latin-1,
// 0x80-0x9F the Windows signs and letters; the five bytes it leaves free hold their own code
// points, as Windows-1251's 0x98 does.
inline constexpr HighHalf kCp1252High = [] {
    HighHalf t{};
    constexpr char32_t x80To9f[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) t[i] = x80To9f[i];
    for (int b = 0xA0; b <= 0xFF; ++b) t[b - 0x80] = static_cast<char32_t>(b);
    return t;
}();

// Whether a code leaves byte b free: a byte of 0x80-0x9F that holds its own code point in a
// Windows code (Windows-1251's 0x98, Windows-1252's five).
constexpr bool FreeWindowsByte(const HighHalf& high, int b) {
    return b >= 0x80 && b < 0xA0 && high[b - 0x80] == static_cast<char32_t>(b);
}

constexpr char32_t CodePointIn(const HighHalf& high, std::uint8_t b) {
    return b < 0x80 ? b : high[b - 0x80];
}

// A byte table with, for each byte, whether its character is lost on the way (changed into
// another, or "?" put for it), and how.
struct LossyTable {
    std::array<std::uint8_t, 256> bytes{};
    std::array<bool, 256> lost{};
    std::array<LossKind, 256> kind{};
    std::array<char32_t, 256> meaning{};  // the character each byte stood for
    bool anyLost = false;
};

// The same for conversions that give up to four bytes for one.
struct MultiByteTable {
    std::array<WriteBytes, 256> out{};
    std::array<bool, 256> lost{};
    std::array<LossKind, 256> kind{};
    std::array<char32_t, 256> meaning{};
    bool anyLost = false;
};

// Bytes of the code -> Windows-1251 bytes.
constexpr LossyTable ReadTableOf(const HighHalf& high) {
    LossyTable t;
    for (int b = 0; b < 0x80; ++b) t.bytes[b] = static_cast<std::uint8_t>(b);
    for (int b = 0x80; b < 0x100; ++b) {
        int w = detail::Cp1251ByteOf(high[b - 0x80]);
        t.bytes[b] = static_cast<std::uint8_t>(w < 0 ? '?' : w);
        t.lost[b] = w < 0;
        t.kind[b] = LossKind::NoEquivalent;
        t.meaning[b] = high[b - 0x80];
        t.anyLost |= w < 0;
    }
    return t;
}

// Windows-1251 bytes -> bytes of the code.
constexpr LossyTable WriteTableOf(const HighHalf& high) {
    LossyTable t;
    for (int w = 0; w < 0x80; ++w) t.bytes[w] = static_cast<std::uint8_t>(w);
    for (int w = 0x80; w < 0x100; ++w) {
        char32_t cp = Cp1251CodePoint(static_cast<std::uint8_t>(w));
        int found = -1;
        for (int i = 0; i < 128 && found < 0; ++i)
            if (high[i] == cp) found = 0x80 + i;
        t.bytes[w] = static_cast<std::uint8_t>(found < 0 ? '?' : found);
        t.lost[w] = found < 0;
        t.kind[w] = LossKind::NoEquivalent;
        t.meaning[w] = cp;
        t.anyLost |= found < 0;
    }
    return t;
}

inline constexpr LossyTable kIso88595Read = ReadTableOf(kIso88595High);
inline constexpr LossyTable kIso88595Write = WriteTableOf(kIso88595High);
inline constexpr LossyTable kMacCyrillicRead = ReadTableOf(kMacCyrillicHigh);
inline constexpr LossyTable kMacCyrillicWrite = WriteTableOf(kMacCyrillicHigh);

}  // namespace engine
