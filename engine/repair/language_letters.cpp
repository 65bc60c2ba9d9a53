#include "language_letters.h"

#include <algorithm>
#include <vector>

namespace engine::languages {
namespace {

constexpr bool IsCyrillicLetter(char32_t c) {
    return c >= 0x400 && c <= 0x4FF;
}

constexpr bool IsLatinLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || c == 0x152 || c == 0x153 ||
           c == 0x160 || c == 0x161 || c == 0x17D || c == 0x17E || c == 0x178;
}

struct Word {
    std::uint16_t languages = 0xFFFF;
    bool cyrillic = false, latin = false, standIns = false, ascii = false;
    std::size_t capitals = 0, letters = 0;
    bool firstCapital = false;
    // The case of words: small, a capital first, or all capitals.
    bool wordCase() const {
        return capitals == 0 || capitals == letters || (capitals == 1 && firstCapital);
    }
};

Word LookAt(std::u32string_view word) {
    Word w;
    for (char32_t c : word) {
        const LetterOf l = LanguagesOf(c);
        w.languages &= l.languages;
        w.standIns |= l.standIn != 0;
        w.cyrillic |= IsCyrillicLetter(c);
        w.latin |= !IsCyrillicLetter(c);
        w.ascii |= c < 0x80;
        if (IsCapital(c)) {
            if (w.letters == 0) w.firstCapital = true;
            ++w.capitals;
        }
        ++w.letters;
    }
    return w;
}

constexpr bool IsVowel(char32_t small) {
    return std::u32string_view(U"аеёиоуыэюяіїєaeiouy").find(small) != std::u32string_view::npos;
}

// Whether a word with letters beyond Russian and English is a word of its language. Ukrainian ї
// and Belarusian ў follow a vowel or start the word, never a consonant; Serbian ђ and Macedonian
// ѓ and ќ go before a vowel (where Mac's capitals read as Windows put them before anything:
// "Ђктивное" for "Активное").
bool Fits(const Word& w, std::u32string_view word) {
    if (w.languages == 0 || !w.wordCase() || (w.cyrillic && w.latin)) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char32_t c = SmallLetter(word[i]);
        if ((c == U'ї' || c == U'ў') && i > 0 && !IsVowel(SmallLetter(word[i - 1]))) return false;
        if ((c == U'ђ' || c == U'ѓ' || c == U'ќ') && i + 1 < word.size() &&
            !IsVowel(SmallLetter(word[i + 1])))
            return false;
    }
    if (w.cyrillic) return true;
    return w.ascii || (word.size() == 1 && SmallLetter(word[0]) == U'à');
}

template <typename Each>
void ForEachWord(std::u32string_view text, Each each) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!IsCyrillicLetter(text[i]) && !IsLatinLetter(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && (IsCyrillicLetter(text[end]) || IsLatinLetter(text[end])))
            ++end;
        each(i, text.substr(i, end - i));
        i = end;
    }
}

// Quotes and dashes differ from language to language („“ in Serbian and German, »« in German,
// «» in Russian) and say nothing of a text's letters: where they stand as such signs stand, they
// are scored as the plain ASCII sign. A quote stands so when its partner closes it in the same
// line, or between two letters as an apostrophe; a dash or an ellipsis when no letter follows.
// The capitals of Mac Cyrillic read as Windows-1251 are such signs too, but stand alone, before
// a word's letters ("„ругие" for "Другие").
constexpr char32_t PlainSign(char32_t c) {
    switch (c) {
        case U'„': case U'“': case U'”': case U'«': case U'»': case U'‹': case U'›':
            return '"';
        case U'‚': case U'‘': case U'’': return '\'';
        case U'–': case U'—': return '-';
        case U'…': return '.';
        default: return 0;
    }
}

constexpr bool Closes(char32_t open, char32_t close) {
    switch (open) {
        case U'„': return close == U'“' || close == U'”';
        case U'«': return close == U'»';
        case U'»': return close == U'«';
        case U'“': return close == U'”';
        case U'‘': return close == U'’';
        case U'‚': return close == U'‘' || close == U'’';
        case U'‹': return close == U'›';
        case U'›': return close == U'‹';
        default: return false;
    }
}

bool IsLetter(char32_t c) {
    return IsCyrillicLetter(c) || IsLatinLetter(c);
}

// Puts the plain sign for each quote, dash and ellipsis of `text` that stands as such.
void PlainSigns(std::u32string_view text, std::u32string& out) {
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == '\n') open.clear();
        const char32_t plain = PlainSign(c);
        if (plain == 0) continue;
        const bool letterBefore = i > 0 && IsLetter(text[i - 1]);
        const bool letterAfter = i + 1 < text.size() && IsLetter(text[i + 1]);
        if (plain != '"' && plain != '\'') {
            if (!letterAfter) out[i] = plain;
            continue;
        }
        if (letterBefore && letterAfter && plain == '\'') {
            out[i] = plain;
            continue;
        }
        if (!open.empty() && Closes(text[open.back()], c)) {
            out[open.back()] = PlainSign(text[open.back()]);
            out[i] = plain;
            open.pop_back();
        } else if (i + 1 < text.size() && text[i + 1] != ' ') {
            open.push_back(i);
        }
    }
}

}  // namespace

std::u32string_view AsScored(std::u32string_view text, std::u32string& buffer, bool plainQuotes) {
    bool quotes = false, standIns = false;
    for (char32_t c : text) {
        if (c < 0xA0) continue;
        quotes |= plainQuotes && PlainSign(c) != 0;
        standIns |= LanguagesOf(c).standIn != 0;
    }
    if (!quotes && !standIns) return text;
    buffer.assign(text);
    if (quotes) PlainSigns(text, buffer);
    if (!standIns) return buffer;
    // The languages every Cyrillic word fits, and every Latin word with a letter beyond ASCII.
    // A letter standing alone (a table of characters: "ќ  U+045C") is no word of a language.
    std::uint16_t cyrillic = kCyrillic, latin = kLatin;
    ForEachWord(text, [&](std::size_t, std::u32string_view word) {
        if (word.size() == 1 && SmallLetter(word[0]) != U'à') return;
        const Word w = LookAt(word);
        const bool fits = !w.standIns || Fits(w, word);
        if (w.cyrillic) cyrillic &= fits ? w.languages : 0;
        else if (w.standIns) latin &= fits ? w.languages : 0;
    });
    const bool cyrillicStandIns = (cyrillic & ~kRussian) != 0;
    ForEachWord(text, [&](std::size_t at, std::u32string_view word) {
        const Word w = LookAt(word);
        if (!w.standIns || (w.cyrillic ? !cyrillicStandIns : latin == 0)) return;
        for (std::size_t k = 0; k < word.size(); ++k) {
            const char32_t standIn = LanguagesOf(word[k]).standIn;
            if (standIn != 0) buffer[at + k] = IsCapital(word[k]) ? CapitalLetter(standIn) : standIn;
        }
    });
    return buffer;
}

}  // namespace engine::languages
