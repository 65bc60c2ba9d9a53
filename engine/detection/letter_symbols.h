#pragma once
// How the letter-pair models of the detector see a character: the symbols of the Russian model
// (Windows-1251 bytes, case folded) and of the Latin models. The detector and the repair of
// misread text score with the same model.

#include <array>
#include <cstdint>
#include <iterator>

#include "detect_model.h"

namespace engine::letters {

namespace model = detect_model;

// Symbols of the Russian model past the 32 letters; then one for each of model::kMarkBytes.
constexpr std::uint8_t kYe = 5, kLatin = 32, kGap = 33, kForeign = 34, kFirstMark = 35;
static_assert(model::kRussianSymbols == kFirstMark + std::size(model::kMarkBytes),
              "the symbols above match the generated model");

constexpr std::array<std::uint8_t, 256> kMarkSymbol = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t i = 0; i < std::size(model::kMarkBytes); ++i)
        t[model::kMarkBytes[i]] = static_cast<std::uint8_t>(kFirstMark + i);
    return t;
}();
// Symbols of the Latin models past a-z.
constexpr std::uint8_t kApostrophe = 26, kLatinGap = 27, kOdd = 28;
static_assert(model::kLatinSymbols == 29, "the symbols above match the generated model");

constexpr int kNat = model::kScale;
// The case folded model cannot see case; this is the one pattern that Russian text lacks and
// a wrong code makes in every word: a capital right after a small letter.
constexpr int kCaseCost = 4 * kNat;
enum class Case : std::uint8_t { None, Small, Capital };

struct Symbol {
    std::uint8_t symbol;
    Case letterCase;
};

// A Windows-1251 byte as the Russian model sees it.
constexpr Symbol RussianSymbolOf(std::uint8_t w, bool lost) {
    if (lost) return {kForeign, Case::None};
    if (w >= 0xC0)
        return {static_cast<std::uint8_t>(w & 0x1F), w >= 0xE0 ? Case::Small : Case::Capital};
    if (w == 0xA8) return {kYe, Case::Capital};
    if (w == 0xB8) return {kYe, Case::Small};
    if (w < 0x80) {
        bool letter = (w >= 'a' && w <= 'z') || (w >= 'A' && w <= 'Z');
        return {letter ? kLatin : kGap, Case::None};
    }
    if (kMarkSymbol[w] != 0) return {kMarkSymbol[w], Case::None};
    return {kForeign, Case::None};
}

constexpr std::uint8_t LatinSymbolOf(std::uint8_t b) {
    if (b >= 'a' && b <= 'z') return static_cast<std::uint8_t>(b - 'a');
    if (b >= 'A' && b <= 'Z') return static_cast<std::uint8_t>(b - 'A');
    if (b == '\'') return kApostrophe;
    if (b == '`' || (b >= '{' && b <= 0x7F)) return kOdd;
    return kLatinGap;
}

// The models by runs of symbols (the detector's English, transliteration and BESM-6) see a digit
// apart from the other signs: numbered headings ("7.42. ") mark the Russian of help texts.
constexpr std::uint8_t kDigit = 29;
static_assert(model::kLatinRunSymbols == 30, "the run symbols match the generated model");
constexpr std::array<std::uint8_t, 256> kLatinRunSymbol = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = b >= '0' && b <= '9' ? kDigit : LatinSymbolOf(static_cast<std::uint8_t>(b));
    return t;
}();

}  // namespace engine::letters
