// A letter's UTF-8 line as the classic rules hold it: Windows-1251 bytes, stand-ins counted.

#include "letter_text.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "memory_session.h"

namespace engine {
namespace {

using namespace std::string_literals;
using testing::Hex;
using testing::W;

constexpr auto kNoEq = LossKind::NoEquivalent;
constexpr auto kBad = LossKind::IllFormed;
constexpr auto kBox = LossKind::BoxDrawing;

using Place = std::tuple<std::size_t, char32_t, LossKind>;

std::vector<Place> Places(const std::vector<LostCharacter>& lost) {
    std::vector<Place> out;
    for (const LostCharacter& l : lost) out.emplace_back(l.offset, l.character, l.kind);
    return out;
}

TEST(LetterLineToWindows, CharactersTheirBytesOrCountedStandIns) {
    struct Case {
        const char* name;
        std::string utf8;
        std::vector<LostCharacter> lost;  // upstream
        std::string windows;
        std::vector<Place> places;
    } cases[] = {
        {"Cyrillic, Ё and ё and signs Windows-1251 has",
         "Ёжик, ёлка — «№1»…",
         {},
         W("Ёжик, ёлка — «№1»…"_w),
         {}},
        {"a sign it lacks as its stand-in, counted where that starts",
         "a ≤ b ≥ c",
         {},
         "a <= b >= c",
         {{2, 0x2264, kNoEq}, {7, 0x2265, kNoEq}}},
        {"box drawing told as such",
         "│─┼ ░",
         {},
         "|-+ #",
         {{0, 0x2502, kBox}, {1, 0x2500, kBox}, {2, 0x253C, kBox}, {4, 0x2591, kBox}}},
        {"past the first plane, or without a stand-in: ?",
         "x😀y∞",
         {},
         "x?y?",
         {{1, 0x1F600, kNoEq}, {3, 0x221E, kNoEq}}},
        // U+0098 is Windows-1251's free byte as the reader gives it; other C1 controls it lacks.
        {"C1 controls", "\u0098|\u0085", {}, "\x98|?"s, {{2, 0x85, kNoEq}}},
        {"losses from upstream carried to their characters in the output",
         "≤Ж?z",
         {{5, 0xFF, kBad}},
         W("<=Ж?z"_w),
         {{0, 0x2264, kNoEq}, {3, 0xFF, kBad}}},
        {"a character lost upstream is not counted again",
         "a╔b",
         {{1, 0x2554, kBox}},
         "a+b",
         {{1, 0x2554, kBox}}},
        // The reader never gives these; the line keeps its length and nothing is read past it.
        {"ill-formed bytes",
         "a\xFF-\xE2\x89",
         {},
         "a?-??",
         {{1, 0xFF, kBad}, {3, 0xE2, kBad}, {4, 0x89, kBad}}},
        {"an empty line", "", {}, "", {}},
    };
    // Kept from row to row, as the read keeps them from line to line.
    std::string windows = "left over";
    std::vector<LostCharacter> lost = {{0, 'x', kNoEq}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LetterLineToWindows(c.utf8, c.lost, windows, lost);
        EXPECT_EQ(Hex(windows), Hex(c.windows));
        EXPECT_EQ(Places(lost), c.places);
    }
}

}  // namespace
}  // namespace engine
