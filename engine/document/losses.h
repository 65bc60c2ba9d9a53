#pragma once
// What a read or a write could not carry over exactly: how many characters of each kind, and
// where the first few were, so that no character is changed without the user being told where.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace engine {

enum class LossKind : std::uint8_t {
    NoEquivalent,  // the target code has no such character; "?" was put instead
    Undefined,     // the source code leaves the byte undefined
    IllFormed,     // a byte that does not fit the UTF-8 or UTF-16 sequence it is in
    BoxDrawing,    // a box-drawing character of DOS or KOI-8 read into the Windows code
    Simplified,    // Ё or ё written as Е or е
    Replaced,      // the target code has no such character; a look-alike was put (true rules)
    ClassicRule,   // Windows-1251 has the character, but the classic read rules change it
};
inline constexpr std::size_t kLossKinds = 7;

struct LossPlace {
    std::int64_t line = 0;    // from 1, in the text view
    std::int64_t column = 0;  // from 1, in Windows-1251 bytes of that line
    char32_t character = 0;   // the character lost; for an ill-formed byte, the byte
    LossKind kind = LossKind::NoEquivalent;
    friend bool operator==(const LossPlace&, const LossPlace&) = default;
};

struct LossReport {
    static constexpr std::size_t kPlacesKept = 5;

    static constexpr std::size_t kCharactersKept = 6;

    std::array<std::int64_t, kLossKinds> counts{};
    std::vector<LossPlace> first;      // the first kPlacesKept, in order
    std::vector<char32_t> characters;  // the first kCharactersKept different ones

    void note(LossKind kind, std::int64_t line, std::int64_t column, char32_t character) {
        ++counts[static_cast<std::size_t>(kind)];
        notePlace(kind, line, column, character);
    }
    // A place alone, for loops that count their losses apart (from byte counts).
    void notePlace(LossKind kind, std::int64_t line, std::int64_t column, char32_t character) {
        if (first.size() < kPlacesKept) first.push_back({line, column, character, kind});
        noteCharacter(kind, character);
    }
    bool placesFull() const { return first.size() >= kPlacesKept; }
    void noteCharacter(LossKind kind, char32_t character) {
        // An ill-formed byte is kept as U+DC00 + byte, apart from the characters.
        if (kind == LossKind::IllFormed) character = 0xDC00 | (character & 0xFF);
        if (characters.size() < kCharactersKept &&
            std::find(characters.begin(), characters.end(), character) == characters.end())
            characters.push_back(character);
    }
    std::int64_t count(LossKind kind) const { return counts[static_cast<std::size_t>(kind)]; }
    std::int64_t total() const {
        std::int64_t n = 0;
        for (auto c : counts) n += c;
        return n;
    }
    bool empty() const { return total() == 0; }
};

}  // namespace engine
