#pragma once
// Byte conversions between the Windows code (Windows-1251), in which the program holds every
// line, and the DOS, KOI-8, Latin transliteration and ISO BESM-6 codes. The codes differ only in
// how they write the Russian letters (and BESM-6 in packed blanks); every other byte passes.

#include <array>
#include <cstdint>
#include <string_view>

#include "cp1251.h"

namespace engine {

using Table64 = std::array<std::uint8_t, 64>;

namespace detail {
consteval Table64 Table64Of(std::string_view bytes) {
    if (bytes.size() != 64) throw "a code table has 64 entries";
    Table64 t{};
    for (std::size_t i = 0; i < 64; ++i) t[i] = static_cast<std::uint8_t>(bytes[i]);
    return t;
}
}  // namespace detail

// The 64 Russian letters other than Ё and ё: capitals, then small letters, in alphabetical order.
inline constexpr Table64 WinOrder =
    detail::Table64Of("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"_w);
// Entry i: the Windows byte of the letter that KOI-8 codes as 0xC0 + i.
inline constexpr Table64 KoiOrder =
    detail::Table64Of("юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ"_w);
// First and second Latin letter of each letter's transliteration; "," stands for the apostrophe.
inline constexpr Table64 LatinFirst =
    detail::Table64Of("ABVGDEZZIJKLMNOPRSTUFXCCSS,Y,JJJabvgdezzijklmnoprstufxccss,y,jjj");
inline constexpr Table64 LatinSecond =
    detail::Table64Of("      h                hhc   eua      h                hhc   eua");

// LatinFirst as the Latin read compares it: every "," an apostrophe.
inline constexpr Table64 LatinKeys = [] {
    Table64 t = LatinFirst;
    for (auto& c : t)
        if (c == ',') c = '\'';
    return t;
}();

constexpr std::uint8_t DosToWin(std::uint8_t b) {
    if (b >= 0x80 && b <= 0xAF) return b + 0x40;
    if (b >= 0xE0 && b <= 0xEF) return b + 0x10;
    if (b == 0xF0) return 0xA8;
    if (b == 0xF1) return 0xB8;
    return b;
}

constexpr std::uint8_t KoiToWin(std::uint8_t b) {
    return b >= 0xC0 ? KoiOrder[b - 0xC0] : b;
}

struct LatinResult {
    std::uint8_t byte;
    bool nextConsumed;
};

// The Latin read as lookups: for each first letter, the letter it gives alone (the last
// one-letter entry that matches wins) and, for each possible second letter, the pair's letter.
// 0 means none: no Russian letter is the byte 0.
struct LatinReadTables {
    std::array<std::uint8_t, 256> single{};
    std::array<std::array<std::uint8_t, 256>, 256> pair{};
};

inline constexpr LatinReadTables kLatinRead = [] {
    LatinReadTables t{};
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint8_t first = LatinKeys[i];
        if (LatinSecond[i] == ' ')
            t.single[first] = WinOrder[i];
        else if (t.pair[first][LatinSecond[i]] == 0)
            t.pair[first][LatinSecond[i]] = WinOrder[i];
    }
    return t;
}();

// `next` is the byte after b in the input, or -1 at the end of the input. A pair wins over the
// one-letter reading of the same first letter; a small e, u or a after I or i reads as after J.
constexpr LatinResult LatinToWin(std::uint8_t b, int next) {
    std::uint8_t key = b;
    if ((next == 'e' || next == 'u' || next == 'a') && (b == 'I' || b == 'i')) key = b + 1;
    if (next >= 0) {
        if (std::uint8_t paired = kLatinRead.pair[key][static_cast<std::uint8_t>(next)])
            return {paired, true};
    }
    std::uint8_t single = kLatinRead.single[key];
    return {single ? single : b, false};
}

struct BesmResult {
    int extraBlanks;
    std::uint8_t byte;
};

constexpr BesmResult BesmToWin(std::uint8_t b) {
    if (b >= 0x80) return {b & 0x7F, ' '};
    if (b >= 0x60) return {0, KoiOrder[b - 0x40]};
    return {0, b};
}

constexpr std::uint8_t FlattenYo(std::uint8_t b) {
    if (b == 0xA8) return 0xC5;
    if (b == 0xB8) return 0xE5;
    return b;
}

constexpr std::uint8_t WinToDos(std::uint8_t b) {
    if (b >= 0xF0) return b - 0x10;
    if (b >= 0xC0) return b - 0x40;
    return b;
}

constexpr std::uint8_t WinToKoi(std::uint8_t b) {
    if (b < 0xC0) return b;
    for (std::size_t i = 0; i < 64; ++i)
        if (KoiOrder[i] == b) return static_cast<std::uint8_t>(0xC0 + i);
    return b;
}

// Up to four bytes of output per input byte, so that a later code may give more than two.
struct WriteBytes {
    std::array<std::uint8_t, 4> bytes{};
    std::uint8_t count = 0;
};

constexpr WriteBytes WinToLatin(std::uint8_t b) {
    if (b < 0xC0) return {{b}, 1};
    std::size_t i = b - 0xC0;
    WriteBytes out{{LatinKeys[i]}, 1};
    if (LatinSecond[i] != ' ') out.bytes[out.count++] = LatinSecond[i];
    return out;
}

// Whole-byte tables of the one-byte conversions, for the hot loops.
using ByteTable = std::array<std::uint8_t, 256>;
template <std::uint8_t (*F)(std::uint8_t)>
inline constexpr ByteTable kTableOf = [] {
    ByteTable t{};
    for (int b = 0; b < 256; ++b) t[b] = F(static_cast<std::uint8_t>(b));
    return t;
}();

constexpr std::uint8_t Identity(std::uint8_t b) {
    return b;
}
constexpr std::uint8_t BesmByte(std::uint8_t b) {
    return BesmToWin(b).byte;
}

}  // namespace engine
