/*
 * Proves at compile time that the conversion tables are consistent and that the fast Latin read is
 * right; it adds no code to the running program. The first part checks the order of the tables and
 * that the KOI-8 and DOS conversions can be undone. The second part reads Latin again by a plain
 * scan of the letter table and compares the result with LatinToWin for ranges of first bytes and
 * every possible next byte. A failed check stops the build.
 */
#include "code_pages.h"

// The properties the tables are built on, checked where they are compiled.
namespace engine {
namespace {

constexpr bool WinOrderIsC0ToFF() {
    for (std::size_t i = 0; i < 64; ++i)
        if (WinOrder[i] != 0xC0 + i) return false;
    return true;
}
static_assert(WinOrderIsC0ToFF());

constexpr bool KoiOrderIsAPermutation() {
    std::array<int, 64> seen{};
    for (auto b : KoiOrder) {
        if (b < 0xC0) return false;
        if (seen[b - 0xC0]++) return false;
    }
    return true;
}
static_assert(KoiOrderIsAPermutation());

// KOI-8 puts the small letters first: entry 0 is 0xFE and entry 32 its capital, 0xDE, which is
// 0x20 lower.
constexpr bool KoiHalvesDifferBy20() {
    for (std::size_t i = 0; i < 32; ++i)
        if (KoiOrder[i] != KoiOrder[i + 32] + 0x20) return false;
    return true;
}
static_assert(KoiHalvesDifferBy20());
static_assert(KoiOrder[0] == 0xFE && KoiOrder[31] == 0xFA && KoiOrder[32] == 0xDE);

constexpr bool LatinSecondAsStated() {
    constexpr std::size_t pairs[] = {6, 23, 24, 25, 29, 30, 31};
    constexpr char letters[] = "hhhceua";
    int nonBlank = 0;
    for (auto c : LatinSecond) nonBlank += c != ' ';
    if (nonBlank != 14) return false;
    for (std::size_t k = 0; k < 7; ++k)
        if (LatinSecond[pairs[k]] != letters[k] || LatinSecond[pairs[k] + 32] != letters[k])
            return false;
    return true;
}
static_assert(LatinSecondAsStated());
static_assert(LatinFirst[26] == ',' && LatinFirst[28] == ',' && LatinFirst[58] == ',' &&
              LatinFirst[60] == ',');

constexpr bool KoiRoundTrips() {
    for (int b = 0; b < 256; ++b)
        if (KoiToWin(WinToKoi(static_cast<std::uint8_t>(b))) != b) return false;
    return true;
}
static_assert(KoiRoundTrips());

// Letters only: below 0xC0 WinToDos changes nothing, yet DosToWin turns 0x80 into 0xC0, so such a
// byte would not come back. A letter does: 0xF0 becomes 0xE0 and then 0xF0 again.
constexpr bool DosRoundTripsLetters() {
    for (int b = 0xC0; b < 256; ++b)
        if (DosToWin(WinToDos(static_cast<std::uint8_t>(b))) != b) return false;
    return true;
}
static_assert(DosRoundTripsLetters());

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The lookup tables of the Latin read give what scanning the letter table entry by entry gives.
constexpr LatinResult LatinToWinByScan(std::uint8_t b, int next) {
    std::uint8_t key = b;
    if ((next == 'e' || next == 'u' || next == 'a') && (b == 'I' || b == 'i')) key = b + 1;
    LatinResult r{b, false};
    // One-letter matches overwrite each other, so the last one wins: an apostrophe matches entries
    // 26, 28, 58 and 60 and gives 0xFC. A matching pair returns at once, whatever single reading
    // was found before it.
    for (std::size_t i = 0; i < 64; ++i) {
        if (LatinKeys[i] != key) continue;
        if (LatinSecond[i] == ' ')
            r.byte = WinOrder[i];
        else if (LatinSecond[i] == next)
            return {WinOrder[i], true};
    }
    return r;
}

constexpr bool LatinTablesMatchScan(int fromByte, int toByte) {
    for (int b = fromByte; b < toByte; ++b) {
        // The value -1 is the end of the input and equals no table entry, so it tests the
        // one-letter reading alone.
        for (int next = -1; next < 256; ++next) {
            LatinResult x = LatinToWin(static_cast<std::uint8_t>(b), next);
            LatinResult y = LatinToWinByScan(static_cast<std::uint8_t>(b), next);
            if (x.byte != y.byte || x.nextConsumed != y.nextConsumed) return false;
        }
    }
    return true;
}
// Only printable ASCII can start a Latin letter; every other byte passes through both ways.
// (In small ranges: each check has its own budget of compile-time steps.)
static_assert(LatinTablesMatchScan(0x20, 0x28));
static_assert(LatinTablesMatchScan(0x28, 0x30));
static_assert(LatinTablesMatchScan(0x30, 0x38));
static_assert(LatinTablesMatchScan(0x38, 0x40));
static_assert(LatinTablesMatchScan(0x40, 0x48));
static_assert(LatinTablesMatchScan(0x48, 0x50));
static_assert(LatinTablesMatchScan(0x50, 0x58));
static_assert(LatinTablesMatchScan(0x58, 0x60));
static_assert(LatinTablesMatchScan(0x60, 0x68));
static_assert(LatinTablesMatchScan(0x68, 0x70));
static_assert(LatinTablesMatchScan(0x70, 0x78));
static_assert(LatinTablesMatchScan(0x78, 0x80));
// One byte below the printable range and one above it stand for the rest; a key added outside 0x20
// to 0x7F would need its own range here.
static_assert(LatinTablesMatchScan(0x00, 0x01) && LatinTablesMatchScan(0xC0, 0xC1));

}  // namespace
}  // namespace engine
