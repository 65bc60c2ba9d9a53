#pragma once
// What a read or a write could not carry over exactly: how many characters of each kind, and
// where the first few were, so that no character is changed without the user being told where.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "loss_kind.h"

namespace engine {

// An ill-formed piece of input is told by its bytes: one byte as itself, two or three (a
// maximal subpart, which is never longer) with their count in the top byte, first byte highest,
// so that the value can be no character.
inline constexpr char32_t IllFormedBytes(const std::uint8_t* bytes, std::size_t n) {
    if (n <= 1) return n == 1 ? bytes[0] : 0;
    char32_t v = 0;
    for (std::size_t k = 0; k < n && k < 3; ++k) v = (v << 8) | bytes[k];
    return v | static_cast<char32_t>(std::min<std::size_t>(n, 3) << 24);
}
inline constexpr std::size_t IllFormedLength(char32_t v) {
    return v < 0x100 ? 1 : v >> 24;
}
inline constexpr std::uint8_t IllFormedByte(char32_t v, std::size_t k) {
    return static_cast<std::uint8_t>(v >> (8 * (IllFormedLength(v) - 1 - k)));
}

struct LossPlace {
    std::int64_t line = 0;    // from 1, in the text view
    std::int64_t column = 0;  // from 1, in Windows-1251 bytes of that line
    // The character lost; for ill-formed input its bytes (IllFormedBytes), for an undefined
    // byte that byte.
    char32_t character = 0;
    LossKind kind = LossKind::NoEquivalent;
    friend bool operator==(const LossPlace&, const LossPlace&) = default;
};

struct LossReport {
    static constexpr std::size_t kPlacesKept = 5;

    // Of each kind: a report names what became "?" apart from what became a look-alike.
    static constexpr std::size_t kCharactersKept = 6;

    std::array<std::int64_t, kLossKinds> counts{};
    std::vector<LossPlace> first;  // the first kPlacesKept, in order
    // Of each kind, the first kCharactersKept different ones.
    std::array<std::vector<char32_t>, kLossKinds> characters;
    // Whether some ill-formed piece was longer than one byte: the report then speaks of
    // sequences, not bytes.
    bool illFormedSequences = false;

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
        if (kind == LossKind::IllFormed && IllFormedLength(character) > 1)
            illFormedSequences = true;
        std::vector<char32_t>& kept = characters[static_cast<std::size_t>(kind)];
        if (kept.size() < kCharactersKept &&
            std::find(kept.begin(), kept.end(), character) == kept.end())
            kept.push_back(character);
    }
    const std::vector<char32_t>& charactersOf(LossKind kind) const {
        return characters[static_cast<std::size_t>(kind)];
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
