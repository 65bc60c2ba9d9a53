// How a reading changes a text's letters and words (a, the text as it stands; b, a reading of it):
// the checks by which the repair tells damage undone from a clean text read in a near code.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine::repair_shapes {

constexpr bool IsLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x400 && c <= 0x4FF) ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7);
}

// The first `chars` characters, cut at a line end where the sample holds more than one line.
std::u32string_view SampleOf(std::u32string_view text, std::size_t chars);
// Characters that differ (texts of different lengths: the characters of `a` above ASCII).
std::size_t Changed(std::u32string_view a, std::u32string_view b);
// Signs standing as such that the reading makes letters (`plain`: `a` with those signs as ASCII).
std::size_t NewLetters(std::u32string_view a, std::u32string_view plain, std::u32string_view b);
// Letters the reading makes signs or other characters, not counting « » made around a word.
std::size_t LostLetters(std::u32string_view a, std::u32string_view b);
// Words in the case of words that the reading puts out of it.
std::size_t WordsPutOutOfCase(std::u32string_view a, std::u32string_view b);
// Whether every changed character is made a letter standing alone.
bool OnlyLoneNewLetters(std::u32string_view a, std::u32string_view b);
// Whether most of the text's Cyrillic letters stand alone between signs.
bool MostlyLoneLetters(std::u32string_view text);

}  // namespace engine::repair_shapes
