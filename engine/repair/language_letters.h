#pragma once
// Letters of the languages other than Russian that a clean text of ours is often in: the other
// Cyrillic languages (Ukrainian, Belarusian, Serbian, Macedonian; Bulgarian has Russian's
// letters) and the Western ones (French, German, Spanish, and their neighbours of Latin-1). The
// letter-pair model knows Russian and English only, and would take "Љубљана" or "café" for damage:
// here each such letter has a stand-in, the Russian or English letter nearest to it, that the
// model scores in its place wherever the text is a whole text of one of these languages.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::languages {

// One bit for each language.
enum : std::uint16_t {
    kRussian = 1 << 0,  // Bulgarian too: it has no letter Russian lacks
    kUkrainian = 1 << 1,
    kBelarusian = 1 << 2,
    kSerbian = 1 << 3,
    kMacedonian = 1 << 4,
    kCyrillic = (1 << 5) - 1,
    kFrench = 1 << 5,
    kGerman = 1 << 6,
    kSpanish = 1 << 7,
    kPortuguese = 1 << 8,
    kItalian = 1 << 9,
    kNordic = 1 << 10,
    kCentral = 1 << 11,  // the š and ž of Windows-1252
    kLatin = ((1 << 12) - 1) & ~kCyrillic,
};

// A letter's small form; other characters as they are.
constexpr char32_t SmallLetter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x490 || c == 0x152 || c == 0x160 || c == 0x17D) return c + 1;
    if (c == 0x178) return 0xFF;
    return c;
}

constexpr bool IsCapital(char32_t c) {
    return SmallLetter(c) != c;
}

// The capital of a small letter (of the letters above).
constexpr char32_t CapitalLetter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7 && c != 0xDF))
        return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c == 0x491 || c == 0x153 || c == 0x161 || c == 0x17E) return c - 1;
    if (c == 0xFF) return 0x178;
    return c;
}

struct LetterOf {
    std::uint16_t languages = 0;  // 0: no letter of these languages
    char32_t standIn = 0;         // small; 0 for a letter the model knows as it is
};

// The languages that have a small letter, and its stand-in.
constexpr LetterOf LanguagesOfSmall(char32_t c) {
    constexpr std::uint16_t kAllCyrillic = kCyrillic;
    if (c >= 'a' && c <= 'z') return {kLatin, 0};
    if (c >= 0x430 && c <= 0x44F) {
        switch (c) {
            case U'и': return {kAllCyrillic & ~kBelarusian, 0};
            case U'щ': return {kRussian | kUkrainian, 0};
            case U'ъ': return {kRussian, 0};
            case U'ы': case U'э': return {kRussian | kBelarusian, 0};
            case U'й': case U'ь': case U'ю': case U'я':
                return {kRussian | kUkrainian | kBelarusian, 0};
            default: return {kAllCyrillic, 0};
        }
    }
    switch (c) {
        case U'ё': return {kRussian | kBelarusian, 0};
        case U'і': return {kUkrainian | kBelarusian, U'и'};
        case U'ї': return {kUkrainian, U'и'};
        case U'є': return {kUkrainian, U'е'};
        case U'ґ': return {kUkrainian | kBelarusian, U'г'};
        case U'ў': return {kBelarusian, U'у'};
        case U'ђ': return {kSerbian, U'д'};
        case U'ћ': return {kSerbian, U'ч'};
        case U'ј': return {kSerbian | kMacedonian, U'и'};
        case U'љ': return {kSerbian | kMacedonian, U'л'};
        case U'њ': return {kSerbian | kMacedonian, U'н'};
        case U'џ': return {kSerbian | kMacedonian, U'ж'};
        case U'ѓ': return {kMacedonian, U'г'};
        case U'ќ': return {kMacedonian, U'к'};
        case U'ѕ': return {kMacedonian, U'з'};
        case U'à': return {kFrench | kPortuguese | kItalian, 'a'};
        case U'á': return {kSpanish | kPortuguese, 'a'};
        case U'â': return {kFrench | kPortuguese, 'a'};
        case U'ã': return {kPortuguese, 'a'};
        case U'ä': return {kGerman | kNordic, 'a'};
        case U'å': return {kNordic, 'a'};
        case U'æ': return {kFrench | kNordic, 'e'};
        case U'ç': return {kFrench | kPortuguese, 'c'};
        case U'è': return {kFrench | kItalian, 'e'};
        case U'é': return {kFrench | kSpanish | kPortuguese | kItalian, 'e'};
        case U'ê': return {kFrench | kPortuguese, 'e'};
        case U'ë': return {kFrench, 'e'};
        case U'ì': return {kItalian, 'i'};
        case U'í': return {kSpanish | kPortuguese | kItalian, 'i'};
        case U'î': return {kFrench, 'i'};
        case U'ï': return {kFrench, 'i'};
        case U'ñ': return {kSpanish, 'n'};
        case U'ò': return {kItalian, 'o'};
        case U'ó': return {kSpanish | kPortuguese | kItalian, 'o'};
        case U'ô': return {kFrench | kPortuguese, 'o'};
        case U'õ': return {kPortuguese, 'o'};
        case U'ö': return {kGerman | kNordic, 'o'};
        case U'ø': return {kNordic, 'o'};
        case U'ù': return {kFrench | kItalian, 'u'};
        case U'ú': return {kSpanish | kPortuguese | kItalian, 'u'};
        case U'û': return {kFrench, 'u'};
        case U'ü': return {kFrench | kGerman | kSpanish, 'u'};
        case U'ÿ': return {kFrench, 'y'};
        case U'ß': return {kGerman, 's'};
        case U'œ': return {kFrench, 'e'};
        case U'š': return {kCentral, 's'};
        case U'ž': return {kCentral, 'z'};
        default: return {};
    }
}

constexpr LetterOf LanguagesOf(char32_t c) {
    return LanguagesOfSmall(SmallLetter(c));
}

// The text as the model scores it: with `plainQuotes`, quotes and dashes as the plain ASCII
// signs (for the text as it stands: they tell nothing of damage); where every word of one script fits one language, the letters
// that language has beyond Russian and English are put as their stand-ins (in the case they
// had). A word fits when its letters are all of the language and in the case of words (small,
// a capital first, or all capitals); a Latin word needs a letter of ASCII besides, as words of
// these languages have (but for French "à"), while Russian read in a Western code makes words of
// accented letters alone. A letter standing alone is no word: it takes its stand-in but tells
// nothing of the language. Returns `text` itself when nothing is put, else `buffer`.
std::u32string_view AsScored(std::u32string_view text, std::u32string& buffer,
                             bool plainQuotes = false);

}  // namespace engine::languages
