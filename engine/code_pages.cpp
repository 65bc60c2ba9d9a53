/*
 * Checks at compile time that the letter tables and the byte conversions keep the properties
 * expected of them; nothing here runs in the program. Each constexpr function walks a table or a
 * range of bytes and returns false on a mismatch, and the static_assert after it turns that into a
 * failed build.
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

// With 64 entries, none below 0xC0 and none seen twice, each byte from 0xC0 to 0xFF must occur
// exactly once.
constexpr bool KoiOrderIsAPermutation() {
    std::array<int, 64> seen{};
    for (auto b : KoiOrder) {
        if (b < 0xC0) return false;
        if (seen[b - 0xC0]++) return false;
    }
    return true;
}
static_assert(KoiOrderIsAPermutation());

constexpr bool KoiHalvesDifferBy20() {
    for (std::size_t i = 0; i < 32; ++i)
        if (KoiOrder[i] != KoiOrder[i + 32] + 0x20) return false;
    return true;
}
static_assert(KoiHalvesDifferBy20());
static_assert(KoiOrder[0] == 0xFE && KoiOrder[31] == 0xFA && KoiOrder[32] == 0xDE);

// Seven pairs in each half make 14, so no other entry can be non-blank.
constexpr bool LatinSecondAsStated() {
    constexpr std::size_t pairs[] = {6, 23, 24, 25, 29, 30, 31};
    constexpr char letters[] = "hhhceua";
    int nonBlank = 0;
    for (auto c : LatinSecond) nonBlank += c != ' ';
    if (nonBlank != 14) return false;
    for (std::size_t k = 0; k < 7; ++k)
        if (LatinSecond[pairs[k]] != letters[k] || LatinSecond[pairs[k] + 32] != letters[k]) return false;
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

constexpr bool DosRoundTripsLetters() {
    for (int b = 0xC0; b < 256; ++b)
        if (DosToWin(WinToDos(static_cast<std::uint8_t>(b))) != b) return false;
    return true;
}
static_assert(DosRoundTripsLetters());

}  // namespace
}  // namespace engine
