// How a reading changes a text's letters and words: the checks that tell a repair of damage from a
// clean text read in a near code, which would change a few signs and letters too.

#include "repair_shapes.h"

#include <algorithm>

#include "language_letters.h"

namespace engine::repair_shapes {
namespace {

// Whether the letters from `from` to `to` are in the case of words: small, a capital first, or
// all capitals.
bool InWordCase(std::u32string_view text, std::size_t from, std::size_t to) {
    std::size_t capitals = 0;
    for (std::size_t i = from; i < to; ++i) capitals += languages::IsCapital(text[i]);
    return capitals == 0 || capitals == to - from ||
           (capitals == 1 && languages::IsCapital(text[from]));
}

// Whether the capital at `i` begins a sentence as a Russian word of one letter: "В" of
// "синего. В этом" (Mac read as Windows made it "‚").
bool OneLetterWordOpeningASentence(std::u32string_view b, std::size_t i) {
    constexpr std::u32string_view kWords = U"ВКСУОАИЯ";
    if (kWords.find(b[i]) == std::u32string_view::npos) return false;
    const bool opens = i == 0 || b[i - 1] == U'\n' ||
                       (i >= 2 && b[i - 1] == U' ' && (b[i - 2] == U'.' || b[i - 2] == U'\n'));
    return opens && i + 2 < b.size() && b[i + 1] == U' ' && b[i + 2] >= 0x430 && b[i + 2] <= 0x44F;
}

}  // namespace

std::u32string_view SampleOf(std::u32string_view text, std::size_t chars) {
    if (text.size() <= chars) return text;
    std::u32string_view sample = text.substr(0, chars);
    // Whole lines, where the sample holds more than one.
    const std::size_t end = sample.rfind(U'\n');
    if (end != std::u32string_view::npos && end > chars / 2) sample = sample.substr(0, end + 1);
    return sample;
}

std::size_t Changed(std::u32string_view a, std::u32string_view b) {
    // Texts of different lengths (a layer of UTF-8): count the characters above ASCII.
    if (a.size() != b.size())
        return static_cast<std::size_t>(std::count_if(a.begin(), a.end(),
                                                      [](char32_t c) { return c >= 0x80; }));
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Quotes, dashes and ellipses standing as such signs (`plain`: the text as it stands with those
// as plain ASCII signs) that a reading of the same length makes letters: quotes read as letters
// in an English line are no repair. A sign glued to a word's letters ("—мещение" for
// "Смещение") and the marks of other codes' damage ("‘® ўв®ал") are what repairs are made of,
// and do not count.
std::size_t NewLetters(std::u32string_view a, std::u32string_view plain, std::u32string_view b) {
    if (a.size() != b.size() || a.size() != plain.size()) return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += IsLetter(b[i]) && !IsLetter(a[i]) && plain[i] != a[i] && plain[i] < 0x80;
    return n;
}

// Letters that a reading of the same length makes signs or other characters: what a clean text
// read in a near code gives ("Тэкст" as "“экст"), and a repair makes of few letters. Two letters
// made the quotes « and » around words ("З‘лоиИ" as "«Слои»", Mac read as Windows) are the
// repair's evidence, not a loss.
std::size_t LostLetters(std::u32string_view a, std::u32string_view b) {
    if (a.size() != b.size()) return 0;
    std::size_t n = 0, opened = 0, closed = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!IsLetter(a[i]) || IsLetter(b[i])) continue;
        ++n;
        if (b[i] == U'«' && i + 1 < b.size() && IsLetter(b[i + 1])) {
            ++opened;
        } else if (b[i] == U'»' && i > 0 && IsLetter(b[i - 1]) && opened > closed) {
            ++closed;
        }
    }
    return n - 2 * closed;
}

// Words in the case of words that a reading of the same length puts out of it ("[АРҐ]" as
// "[АРт]"): a repair puts the case of damaged words right, never wrong.
std::size_t WordsPutOutOfCase(std::u32string_view a, std::u32string_view b) {
    if (a.size() != b.size()) return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < b.size();) {
        if (!IsLetter(b[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < b.size() && IsLetter(b[end])) ++end;
        const bool sameWord = std::all_of(a.begin() + static_cast<long>(i),
                                          a.begin() + static_cast<long>(end), IsLetter) &&
                              (i == 0 || !IsLetter(a[i - 1])) &&
                              (end == a.size() || !IsLetter(a[end]));
        n += sameWord && InWordCase(a, i, end) && !InWordCase(b, i, end);
        i = end;
    }
    return n;
}

// Whether every character the reading changed is made a letter that stands alone: a currency
// sign in a table of characters ("£ SYMBOLE" as "ё SYMBOLE"), or that letter read once more as
// "И", is no damage.
bool OnlyLoneNewLetters(std::u32string_view a, std::u32string_view b) {
    if (a.size() != b.size()) return false;
    std::size_t changed = 0, lone = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++changed;
        lone += IsLetter(b[i]) && (i == 0 || !IsLetter(b[i - 1])) &&
                (i + 1 == b.size() || !IsLetter(b[i + 1])) &&
                !OneLetterWordOpeningASentence(b, i);
    }
    return changed > 0 && lone == changed;
}

// Whether most of the text's Cyrillic letters stand alone between signs ("–_—А–Є–≤–µ—В"): what a
// wrong reading of damage makes of it, and never what Russian words are. (Latin letters stand
// alone in hex numbers: "0x47".)
bool MostlyLoneLetters(std::u32string_view text) {
    std::size_t letters = 0, alone = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0x400 || text[i] > 0x4FF) continue;
        ++letters;
        alone += (i == 0 || !IsLetter(text[i - 1])) &&
                 (i + 1 == text.size() || !IsLetter(text[i + 1]));
    }
    return letters >= 3 && alone * 2 > letters;
}

}  // namespace engine::repair_shapes
