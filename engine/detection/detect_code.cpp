// The detector. Each hypothesis (a one-byte code, BESM-6, English in ASCII, Russian in Latin
// letters) reads the bytes into symbols of a letter-pair model; the cost of a text under it is
// the sum of -ln P(symbol | previous symbol). For speed every hypothesis is one table of 256 x 256
// byte pairs, built once, so that a text costs one lookup per byte and hypothesis. A text of
// ASCII alone is English, the transliteration or BESM-6 by runs of four symbols instead: in a
// short text pairs and triples tell the transliteration from English too seldom.

#include "detect_code.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>

#include "codes.h"
#include "detect_model.h"
#include "latin_costs.h"
#include "letter_symbols.h"
#include "true_tables.h"
#include "utf_decoders.h"

namespace engine {
namespace {

using namespace letters;
using namespace latin;

// A BESM-6 byte of 0x80 and above packs 1 to 128 blanks; without this a text full of bytes above
// 0x7F would read cheaply as blanks.
constexpr int kBlankRunCost = 5 * kNat;
// Russian in Latin letters must beat English by this much per letter to be certain.
constexpr double kSureLatinPerLetter = 2.0 * kNat;
// A text whose best reading costs more than this per byte is taken for random or compressed data.
constexpr double kRandomCostPerByte = 4.6 * kNat;

using PairCosts = std::array<std::uint8_t, 256 * 256>;  // [previous byte * 256 + byte]

// How a hypothesis reads one byte.
struct ByteReading {
    std::uint8_t win;  // the Windows-1251 byte it gives
    bool lost;         // the code leaves the byte undefined
    int extraCost;
    // A quotation mark of one of the languages („ “ ”): weighed as « where it opens (before a
    // letter) and as » where it closes (after one).
    bool quote = false;
};

constexpr bool IsLetterSymbol(std::uint8_t symbol) {
    return symbol <= kLatin;
}

template <typename Read>
PairCosts RussianPairs(Read read) {
    PairCosts t{};
    for (int p = 0; p < 256; ++p) {
        ByteReading rp = read(static_cast<std::uint8_t>(p));
        const Symbol previous = RussianSymbolOf(rp.win, rp.lost);
        for (int c = 0; c < 256; ++c) {
            ByteReading rc = read(static_cast<std::uint8_t>(c));
            Symbol sc = RussianSymbolOf(rc.win, rc.lost);
            Symbol sp = previous;
            if (rp.quote) sp = RussianSymbolOf(IsLetterSymbol(sc.symbol) ? 0xAB : 0xBB, false);
            if (rc.quote) sc = RussianSymbolOf(IsLetterSymbol(sp.symbol) ? 0xBB : 0xAB, false);
            int cost = model::kRussianCosts[sp.symbol * model::kRussianSymbols + sc.symbol];
            // The model has one symbol for every Latin letter: which one it is costs as in English.
            if (sc.symbol == kLatin)
                cost += model::kEnglishCosts[LatinSymbolOf(rp.win) * model::kLatinSymbols +
                                             LatinSymbolOf(rc.win)];
            if (sp.letterCase == Case::Small && sc.letterCase == Case::Capital) cost += kCaseCost;
            cost += rc.extraCost;
            t[p * 256 + c] = static_cast<std::uint8_t>(std::min(cost, 255));
        }
    }
    return t;
}

// The hypotheses, in the order of their tables: every code of the table read by a byte table.
constexpr std::size_t kOneByteCount = [] {
    std::size_t n = 0;
    for (const CodeInfo& c : kCodes) n += c.decoding == Decoding::Bytes;
    return n;
}();
constexpr std::array<Code, kOneByteCount> kOneByteCodes = [] {
    std::array<Code, kOneByteCount> codes{};
    std::size_t n = 0;
    for (const CodeInfo& c : kCodes)
        if (c.decoding == Decoding::Bytes) codes[n++] = c.id;
    return codes;
}();
constexpr std::size_t kBesmTable = std::size(kOneByteCodes);
constexpr std::size_t kWindowsTable = static_cast<std::size_t>(
    std::find(kOneByteCodes.begin(), kOneByteCodes.end(), Code::Windows) - kOneByteCodes.begin());

struct Tables {
    std::array<PairCosts, kBesmTable + 1> pairs;
};

constexpr bool IsRussianLetter(char32_t c) {
    return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451;
}
constexpr bool IsCyrillicLetter(char32_t c) {
    return c >= 0x400 && c <= 0x491 && (c <= 0x45F || c >= 0x490);
}
// Ukrainian і ї є ґ and their capitals.
constexpr bool IsUkrainianLetter(char32_t c) {
    return c == 0x404 || c == 0x454 || c == 0x406 || c == 0x456 || c == 0x407 || c == 0x457 ||
           c == 0x490 || c == 0x491;
}

// The Russian model sees the letters of Ukrainian and Belarusian as foreign alike, and the
// box drawing of KOI-8 in their places as lost bytes, which cost it the same: a code that reads
// a Russian text as the head of its family does merges into it, but where the family's codes
// read a byte differently, the Ukrainian letters decide. The price of a reading in such a place,
// in nats: a Ukrainian letter nothing, another Cyrillic letter (Belarusian ў) a little, any
// other character more.
constexpr int kOtherLetterCost = 2 * kNat;
// A variant of a family (KOI8-U of KOI-8) is taken for a byte of its own only where more than
// one byte speaks for it: a stray byte in a KOI-8 text is no Ukrainian letter.
constexpr double kVariantCost = 6.0 * kNat;
// And it must read the text clearly better than the first code.
constexpr double kAnyVariantCost = 2.0 * kNat;
constexpr int kNotALetterCost = 3 * kNat;

int FamilyPrice(char32_t c) {
    if (IsUkrainianLetter(c)) return 0;
    if (IsCyrillicLetter(c) && !IsRussianLetter(c)) return kOtherLetterCost;
    // A sign of text (DOS's °, where CP1125 has Ї) is weighed by the letter pairs alone.
    if (!IsBoxDrawing(c) && !(c >= 0x2580 && c <= 0x25A0) && !IsCyrillicLetter(c)) return 0;
    return kNotALetterCost;
}

// What a byte costs in code `code` beyond its letter pairs: the price of its reading over the
// cheapest reading in the family, where the family's codes differ.
// Whether a variant of a family reads byte b as a sign where its first code reads another
// character: the variants differ from their family by letters, and their signs (KOI8-RU's
// quotes) must not outweigh the first code's box drawing.
bool VariantSign(Code code, std::uint8_t b) {
    const CodeInfo& info = CodeOf(code);
    if (b < 0x80 || info.family == code || !info.unicode) return false;
    const char32_t mine = (*info.unicode)[b - 0x80];
    return mine != (*CodeOf(info.family).unicode)[b - 0x80] && !IsCyrillicLetter(mine);
}

int FamilyCost(Code code, std::uint8_t b) {
    const CodeInfo& info = CodeOf(code);
    if (b < 0x80 || !info.unicode) return 0;
    const char32_t mine = (*info.unicode)[b - 0x80];
    int cheapest = FamilyPrice(mine);
    bool differs = false;
    for (const CodeInfo& other : AllCodes()) {
        if (other.family != info.family || !other.unicode || !other.readable()) continue;
        const char32_t theirs = (*other.unicode)[b - 0x80];
        differs |= theirs != mine;
        cheapest = std::min(cheapest, FamilyPrice(theirs));
    }
    return differs ? FamilyPrice(mine) - cheapest : 0;
}

// The languages' letters that Russian lacks. The model is Russian's; the letters of the other
// Cyrillic languages are weighed as the Russian letter nearest in sound, at a price, so that a
// Serbian, Macedonian, Ukrainian or Belarusian text reads best in its own code (in Windows-1251
// the Serbian letters stand where Mac Cyrillic has its capitals). Western letters with marks are
// weighed as their plain Latin letter, at a price, so that French or German reads best in
// Windows-1252 and never as Latin with Russian letters in it.
// A capital of these letters costs more: the other languages write them small but for the
// first letter of a sentence, while a misreading of Russian makes them of Russian capitals.
constexpr int kOtherCyrillicCost = 1 * kNat;
constexpr int kOtherCyrillicCapitalCost = 3 * kNat;
constexpr int kMarkedLatinCost = 2 * kNat;
constexpr int kMarkedLatinCapitalCost = 5 * kNat;

struct LetterOfLanguage {
    char32_t letter;
    char32_t nearest;  // a Russian letter of the same case, or a Latin one
};
constexpr LetterOfLanguage kOtherLetters[] = {
    // Ukrainian і ї є ґ, Belarusian і ў
    {0x0456, 0x0438}, {0x0406, 0x0418}, {0x0457, 0x0438}, {0x0407, 0x0418},
    {0x0454, 0x0435}, {0x0404, 0x0415}, {0x0491, 0x0433}, {0x0490, 0x0413},
    {0x045E, 0x0443}, {0x040E, 0x0423},
    // Serbian ђ ћ џ љ њ ј, Macedonian ѓ ќ ѕ (and џ љ њ ј)
    {0x0452, 0x0434}, {0x0402, 0x0414}, {0x045B, 0x0447}, {0x040B, 0x0427},
    {0x045F, 0x0436}, {0x040F, 0x0416}, {0x0459, 0x043B}, {0x0409, 0x041B},
    {0x045A, 0x043D}, {0x040A, 0x041D}, {0x0458, 0x0438}, {0x0408, 0x0418},
    {0x0453, 0x0433}, {0x0403, 0x0413}, {0x045C, 0x043A}, {0x040C, 0x041A},
    {0x0455, 0x0437}, {0x0405, 0x0417},
    // Western letters of Windows-1252 outside Latin-1
    {0x0160, 'S'}, {0x0161, 's'}, {0x017D, 'Z'}, {0x017E, 'z'}, {0x0152, 'O'}, {0x0153, 'o'},
    {0x0178, 'Y'}, {0x0192, 'f'},
};

// The plain letter of a Latin-1 letter with marks (é e, ß s, Æ A), 0 for the signs.
constexpr char32_t PlainLatinOf(char32_t c) {
    constexpr char kPlain[] = "AAAAAAACEEEEIIIIDNOOOOO OUUUUYTsaaaaaaaceeeeiiiidnooooo ouuuuyty";
    if (c < 0xC0 || c > 0xFF) return 0;
    const char p = kPlain[c - 0xC0];
    return p == ' ' ? 0 : static_cast<char32_t>(p);
}

// How the model reads a character of a one-byte code, where the hand rules above, or the
// typographic quotes, say more than the code's Windows-1251 byte: quotes of every language as
// the ASCII ones, so that „ and “ in Windows-1251 are not taken for Mac Cyrillic's Д and У.
std::optional<ByteReading> ByHandRules(char32_t c) {
    for (const LetterOfLanguage& l : kOtherLetters) {
        if (l.letter != c) continue;
        const int w = WindowsByteOf(l.nearest);
        const bool capital = l.nearest >= 0x410 && l.nearest < 0x430;
        return ByteReading{static_cast<std::uint8_t>(w), false,
                           l.nearest < 0x80 ? kMarkedLatinCost
                           : capital        ? kOtherCyrillicCapitalCost
                                            : kOtherCyrillicCost};
    }
    // Western text writes its marked letters small: capitals (KOI-8's small Russian letters
    // read in Windows-1252) cost more.
    if (const char32_t plain = PlainLatinOf(c))
        return ByteReading{static_cast<std::uint8_t>(plain), false,
                           plain < 'a' ? kMarkedLatinCapitalCost : kMarkedLatinCost};
    // « and » too: German writes them the other way round (»Datei«).
    if (c == 0x201E || c == 0x201C || c == 0x201D || c == 0xAB || c == 0xBB)
        return ByteReading{0xAB, false, 0, true};
    return std::nullopt;
}

std::unique_ptr<Tables> BuildTables() {
    auto t = std::make_unique<Tables>();
    for (std::size_t i = 0; i < std::size(kOneByteCodes); ++i) {
        const LossyTable& read = *CodeOf(kOneByteCodes[i]).readTable;
        const HighHalf* high = CodeOf(kOneByteCodes[i]).unicode;
        const LossyTable& headRead = *CodeOf(CodeOf(kOneByteCodes[i]).family).readTable;
        // The program passes DOS's pseudo-graphics as the Windows bytes they are, capitals among
        // them; in a DOS file they draw frames, and text in capitals must not look like DOS.
        const bool dos = CodeOf(kOneByteCodes[i]).family == Code::Dos;
        const Code code = kOneByteCodes[i];
        t->pairs[i] = RussianPairs([&](std::uint8_t b) {
            const int family = FamilyCost(code, b);
            if (VariantSign(code, b))  // as its first code reads the byte, and a little dearer
                return ByteReading{headRead.bytes[b], headRead.lost[b], family + kNat};
            const bool frame = dos && b >= 0xB0 && b <= 0xDF;
            if (b >= 0x80 && high && !frame) {
                const char32_t c = (*high)[b - 0x80];
                if (std::optional<ByteReading> hand = ByHandRules(c)) {
                    hand->extraCost += family;
                    return *hand;
                }
                // By its meaning, as the true rules read it (KOI-8's ё, which the classic rules
                // leave out, is ё).
                if (const int w = WindowsByteOf(c); w >= 0)
                    return ByteReading{static_cast<std::uint8_t>(w), false, family};
            }
            return ByteReading{read.bytes[b], read.lost[b] || frame, family};
        });
    }
    t->pairs[kBesmTable] = RussianPairs([](std::uint8_t b) {
        BesmResult r = BesmToWin(b);
        return ByteReading{r.byte, false, b >= 0x80 ? kBlankRunCost : 0};
    });
    return t;
}

const Tables& TheTables() {
    static const std::unique_ptr<Tables> tables = BuildTables();
    return *tables;
}

std::uint64_t CostOf(const PairCosts& t, std::span<const std::uint8_t> bytes) {
    // Two sums, so that the adds of neighbouring bytes do not wait on each other.
    std::uint64_t a = 0, b = 0;
    unsigned prev = '\n';
    std::size_t i = 0;
    for (; i + 2 <= bytes.size(); i += 2) {
        a += t[prev << 8 | bytes[i]];
        b += t[static_cast<unsigned>(bytes[i]) << 8 | bytes[i + 1]];
        prev = bytes[i + 1];
    }
    if (i < bytes.size()) a += t[prev << 8 | bytes[i]];
    return a + b;
}

struct ByteCensus {
    // Other than tab, LF, FF and CR, and a DOS end-of-file mark at the end. DEL is not among
    // them: it is a letter of BESM-6.
    std::size_t controls = 0;
    std::size_t high = 0;         // above 0x7F
    std::size_t besmLetters = 0;  // 0x60-0x7F: the letters of BESM-6
    std::array<std::size_t, 256> counts{};
};

// A Latin letter. The few signs that BESM-6 reads as letters ({ | } ~ `) do not count: no text
// is made of them, and a table of numbers often holds them.
bool AnyLetter(const ByteCensus& c) {
    for (int b = 'A'; b <= 'Z'; ++b)
        if (c.counts[b] || c.counts[b + 0x20]) return true;
    return false;
}

ByteCensus Census(std::span<const std::uint8_t> bytes) {
    std::array<std::size_t, 256> counts{};
    for (std::uint8_t b : bytes) ++counts[b];
    ByteCensus c;
    c.counts = counts;
    for (int b = 0; b < 0x20; ++b)
        if (IsStrayControl(static_cast<char32_t>(b))) c.controls += counts[b];
    if (bytes.back() == 0x1A) --c.controls;
    for (int b = 0x80; b < 0x100; ++b) c.high += counts[b];
    for (int b = 0x60; b < 0x80; ++b) c.besmLetters += counts[b];
    return c;
}

// The text as UTF-8: its characters of more than one byte and its ill-formed pieces (each
// maximal subpart one, as a read counts them); the block may cut the last character.
struct Utf8Census {
    std::size_t multiByte = 0;
    std::size_t bad = 0;
};

Utf8Census CensusOfUtf8(std::span<const std::uint8_t> bytes) {
    Utf8Decoder decoder;
    Utf8Census c;
    bool pending = false;
    for (std::uint8_t b : bytes) {
        if (b < 0x80 && !pending) continue;  // plain ASCII between characters needs no decoder
        DecodeStep step = decoder.feed(b);
        c.bad += (step.kind == DecodeStep::Bad) + (step.abandoned > 0);
        pending = step.kind == DecodeStep::Pending;
        c.multiByte += step.kind == DecodeStep::Char && step.length > 1;
    }
    return c;
}

// A text in UTF-8 with a few ill-formed pieces (a stray byte, a Latin-1 word, a line of another
// code pasted in) is still UTF-8: its characters, as the model weighs them, each ill-formed
// piece at this price. A text in a one-byte code is ill-formed UTF-8 at almost every letter.
constexpr int kIllFormedCost = 12 * kNat;

double Utf8CostOf(const PairCosts& windows, std::span<const std::uint8_t> bytes) {
    Utf8Decoder decoder;
    std::uint64_t cost = 0;
    unsigned prev = '\n';
    auto put = [&](unsigned w) {
        cost += windows[prev << 8 | w];
        prev = w;
    };
    for (std::uint8_t b : bytes) {
        const DecodeStep step = decoder.feed(b);
        const int bad = (step.kind == DecodeStep::Bad) + (step.abandoned > 0);
        for (int i = 0; i < bad; ++i) {
            cost += kIllFormedCost;
            put('?');
        }
        if (step.kind != DecodeStep::Char) continue;
        // A character Windows-1251 lacks is weighed by its hand rule or as a sign.
        const int w = WindowsByteOf(step.cp);
        if (w >= 0) {
            put(static_cast<unsigned>(w));
        } else if (std::optional<ByteReading> hand = ByHandRules(step.cp)) {
            cost += static_cast<std::uint64_t>(hand->extraCost);
            put(hand->win);
        } else {
            put('?');
        }
    }
    return static_cast<double>(cost);
}

// Which of the other Cyrillic languages write a letter (small): a reading whose letters of
// theirs come from two languages (Serbian ћ beside Macedonian ѓ, Ukrainian ї beside Serbian љ)
// is no text of either: Russian capitals in a wrong code make such mixtures.
enum : std::uint8_t { kUk = 1, kBe = 2, kSr = 4, kMk = 8 };
struct LettersLanguages {
    char32_t small;
    std::uint8_t languages;
};
constexpr LettersLanguages kLanguagesOfLetters[] = {
    {0x0456, kUk | kBe}, {0x0457, kUk}, {0x0454, kUk}, {0x0491, kUk}, {0x045E, kBe},
    {0x0452, kSr}, {0x045B, kSr}, {0x045F, kSr | kMk}, {0x0459, kSr | kMk},
    {0x045A, kSr | kMk}, {0x0458, kSr | kMk}, {0x0453, kMk}, {0x045C, kMk}, {0x0455, kMk}};
constexpr double kMixedLanguagesCost = 4.0 * kNat;

constexpr char32_t SmallOf(char32_t c) {
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x490) return 0x491;
    return c;
}

// The price of the letters of a reading that the language most of them belong to lacks.
double MixedLanguagesCost(Code code, const ByteCensus& census) {
    const HighHalf* high = CodeOf(code).unicode;
    if (!high) return 0;
    std::array<std::size_t, 4> inLanguage{};
    std::size_t letters = 0;
    for (int b = 0x80; b < 0x100; ++b) {
        if (census.counts[b] == 0) continue;
        const char32_t c = SmallOf((*high)[b - 0x80]);
        for (const LettersLanguages& l : kLanguagesOfLetters) {
            if (l.small != c) continue;
            letters += census.counts[b];
            for (int k = 0; k < 4; ++k)
                if (l.languages & (1 << k)) inLanguage[k] += census.counts[b];
        }
    }
    const std::size_t most = *std::max_element(inLanguage.begin(), inLanguage.end());
    return kMixedLanguagesCost * static_cast<double>(letters - most);
}

// The Russian letters (small) a language lacks: Ukrainian writes no ы э ъ ё, Belarusian no
// и щ ъ.
constexpr bool Lacks(std::uint8_t language, char32_t small) {
    if (language == kUk) return small == U'ы' || small == U'э' || small == U'ъ' || small == U'ё';
    if (language == kBe) return small == U'и' || small == U'щ' || small == U'ъ';
    return false;
}
constexpr char32_t SmallRussianOf(char32_t c) {
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    return c == 0x401 ? 0x451 : c;
}

// A variant's letters standing for a stray byte: a single one, in a text whose letters, read in
// the family's first code, its languages lack (an odd byte of a Russian KOI-8 text that KOI8-U
// reads as "є"). A variant that reads a single byte as a letter of its own pays kVariantCost,
// this one kStrayVariantCost.
constexpr double kStrayVariantCost = 30.0 * kNat;
enum class Lone : std::uint8_t { No, Letter, Stray };

Lone LoneVariant(Code code, const ByteCensus& census) {
    const CodeInfo& info = CodeOf(code);
    if (info.family == code || !info.unicode) return Lone::No;
    const HighHalf& head = *CodeOf(info.family).unicode;
    std::size_t own = 0;
    char32_t letter = 0;
    for (int b = 0x80; b < 0x100; ++b)
        if (IsCyrillicLetter((*info.unicode)[b - 0x80]) && !IsCyrillicLetter(head[b - 0x80]) &&
            census.counts[b] > 0) {
            own += census.counts[b];
            letter = SmallOf((*info.unicode)[b - 0x80]);
        }
    if (own != 1) return Lone::No;
    std::uint8_t languages = 0;
    for (const LettersLanguages& l : kLanguagesOfLetters)
        if (l.small == letter) languages = l.languages;
    // Each of the letter's languages is ruled out by two letters of the text it lacks.
    bool stray = languages != 0;
    for (std::uint8_t language : {kUk, kBe}) {
        if (!(languages & language)) continue;
        std::size_t lacked = 0;
        for (int b = 0x80; b < 0x100; ++b)
            if (Lacks(language, SmallRussianOf(head[b - 0x80]))) lacked += census.counts[b];
        stray = stray && lacked >= 2;
    }
    return stray ? Lone::Stray : Lone::Letter;
}

// The first one-byte code of the table that reads every byte of the text as `code` does.
std::optional<Code> EarlierAlike(Code code, const ByteCensus& census) {
    const HighHalf* mine = CodeOf(code).unicode;
    for (Code earlier : kOneByteCodes) {
        if (earlier == code) return std::nullopt;
        const HighHalf* theirs = CodeOf(earlier).unicode;
        bool alike = mine && theirs;
        for (int b = 0x80; b < 0x100 && alike; ++b)
            alike = census.counts[b] == 0 || (*mine)[b - 0x80] == (*theirs)[b - 0x80];
        if (alike) return earlier;
    }
    return std::nullopt;
}

constexpr bool IsLetterOfAnyCode(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsCyrillicLetter(c) ||
           (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) || c == 0x152 || c == 0x153 ||
           c == 0x160 || c == 0x161 || c == 0x17D || c == 0x17E || c == 0x178;
}

// Whether most of the letters that bytes above 0x7F make in `code` stand alone, a letter on
// neither side: a table of characters ("85 \x85 PUNTO SUSPENSIVOS") reads as lone capitals in
// DOS and Mac, which no language writes; such a reading is never certain.
bool MostlyLoneLetters(Code code, std::span<const std::uint8_t> bytes) {
    const HighHalf* high = CodeOf(code).unicode;
    if (!high) return false;
    auto letter = [&](std::size_t i) {
        const std::uint8_t b = bytes[i];
        return IsLetterOfAnyCode(b < 0x80 ? static_cast<char32_t>(b) : (*high)[b - 0x80]);
    };
    std::size_t letters = 0, alone = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] < 0x80 || !letter(i)) continue;
        ++letters;
        alone += (i == 0 || !letter(i - 1)) && (i + 1 == bytes.size() || !letter(i + 1));
    }
    return alone * 2 > letters;
}

class Ranking {
  public:
    // Every code of the table takes part, with no chance until a hypothesis gives it one.
    Ranking() {
        out_.ranked.reserve(16);  // the hypotheses keep pointers to their candidates
        for (const CodeInfo& c : AllCodes())
            if (c.readable()) out_.ranked.push_back({Guess::Code, c.id, 0, {}, std::nullopt});
    }
    Candidate& code(Code c) {
        for (Candidate& k : out_.ranked)
            if (k.guess == Guess::Code && k.code == c) return k;
        return out_.ranked.front();  // not reached: every readable code is there
    }
    void add(Guess g, std::string_view why) { out_.ranked.push_back({g, Code::Windows, 0, why, std::nullopt}); }
    Candidate& last() { return out_.ranked.back(); }
    void whyOthers(std::string_view why) {
        for (Candidate& k : out_.ranked)
            if (k.why.empty()) k.why = why;
    }
    // One candidate decides: it takes the whole score.
    Detection decided(Candidate& winner, std::string_view othersWhy) {
        winner.score = 1;
        whyOthers(othersWhy);
        return finish();
    }
    // mayBeCertain: whether the evidence can make the best reading certain at all.
    Detection finish(bool mayBeCertain = true) {
        std::stable_sort(out_.ranked.begin(), out_.ranked.end(),
                         [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
        const Candidate& best = out_.ranked.front();
        out_.certain =
            mayBeCertain && best.guess != Guess::Binary && best.score >= kCertainScore;
        return std::move(out_);
    }

  private:
    Detection out_;
};

struct Scored {
    Candidate* candidate;
    double cost;  // in model units
};

// Scores from costs: the likelihoods, normalised to add up to 1.
void Normalise(std::vector<Scored>& scored) {
    double best = scored.front().cost;
    for (const Scored& s : scored) best = std::min(best, s.cost);
    double sum = 0;
    for (Scored& s : scored) sum += std::exp(-(s.cost - best) / kNat);
    for (Scored& s : scored) s.candidate->score = std::exp(-(s.cost - best) / kNat) / sum;
}

}  // namespace

std::string_view Candidate::name() const {
    switch (guess) {
        case Guess::Ascii:
            return "ascii";
        case Guess::Binary:
            return "binary";
        case Guess::Code:
            break;
    }
    return CodeOf(code).name;
}

const Candidate* Detection::runnerUp() const {
    for (std::size_t i = 1; i < ranked.size(); ++i)
        if (ranked[i].guess == Guess::Code && !readAlike(ranked[i].code, readCode()))
            return &ranked[i];
    return nullptr;
}

bool Detection::readAlike(Code a, Code b) const {
    auto head = [&](Code c) {
        for (const Candidate& k : ranked)
            if (k.guess == Guess::Code && k.code == c && k.readsAs) return *k.readsAs;
        return c;
    };
    return head(a) == head(b);
}

Detection DetectCode(std::span<const std::uint8_t> head) {
    head = head.first(std::min(head.size(), kDetectBytes));
    Ranking r;
    if (head.empty()) {
        r.add(Guess::Ascii, "empty: any code reads it");
        return r.decided(r.last(), "empty");
    }
    if (head.size() >= 2 &&
        ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
        return r.decided(r.code(Code::Utf16), "byte-order mark of UTF-16");
    if (head.size() >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        return r.decided(r.code(Code::Utf8), "byte-order mark of UTF-8");
    r.code(Code::Utf16).why = "no byte-order mark";

    const ByteCensus census = Census(head);
    if (TooManyControls(static_cast<std::int64_t>(census.controls),
                        static_cast<std::int64_t>(head.size()))) {
        r.add(Guess::Binary, "control bytes");
        return r.decided(r.last(), "control bytes: not a text");
    }
    const Utf8Census utf8 = census.high > 0 ? CensusOfUtf8(head) : Utf8Census{};
    if (utf8.multiByte > 0 && utf8.bad == 0) {
        r.code(Code::Utf8).why = "well-formed UTF-8 with multi-byte sequences";
        return r.decided(r.code(Code::Utf8), "well-formed UTF-8");
    }

    const Tables& tables = TheTables();
    std::vector<Scored> scored;
    LatinCosts latinCosts;
    if (census.high > 0) {
        r.code(Code::Utf8).why = "ill-formed UTF-8";
        if (utf8.multiByte > 0) {
            Candidate& c = r.code(Code::Utf8);
            c.why = "UTF-8 with a few ill-formed pieces";
            scored.push_back({&c, Utf8CostOf(tables.pairs[kWindowsTable], head)});
        }
        r.code(Code::Latin).why = "bytes above 0x7F";
        for (std::size_t i = 0; i < std::size(kOneByteCodes); ++i) {
            Candidate& c = r.code(kOneByteCodes[i]);
            if (const std::optional<Code> alike = EarlierAlike(kOneByteCodes[i], census)) {
                c.readsAs = alike;
                c.why = "reads the text as an earlier code does";
                continue;
            }
            // Western text is scored by the same pairs, its marked letters as their plain ones.
            c.why = kOneByteCodes[i] == Code::Cp1252
                        ? "Western European letters, read by their plain Latin letters"
                        : "letter pairs of Russian, case folded";
            const bool variant = CodeOf(kOneByteCodes[i]).family != kOneByteCodes[i];
            const Lone lone = LoneVariant(kOneByteCodes[i], census);
            scored.push_back({&c, static_cast<double>(CostOf(tables.pairs[i], head)) +
                                      MixedLanguagesCost(kOneByteCodes[i], census) +
                                      (lone == Lone::Stray    ? kStrayVariantCost
                                       : lone == Lone::Letter ? kVariantCost
                                       : variant              ? kAnyVariantCost
                                                              : 0)});
        }
    } else if (!AnyLetter(census)) {
        // Digits, signs and blanks: every code reads them alike, and no language is there to
        // tell the transliteration from English.
        r.add(Guess::Ascii, "no letter and no byte above 0x7F");
        return r.decided(r.last(), "no letter to tell a code by");
    } else {
        latinCosts = LatinCostsOf(head, census.counts);
        const LatinCosts& latin = latinCosts;
        r.add(Guess::Ascii, "no byte above 0x7F; letter pairs of English");
        scored.push_back({&r.last(), latin.english});
        Candidate& lat = r.code(Code::Latin);
        lat.why = "letter pairs of Russian in Latin letters";
        scored.push_back({&lat, latin.translit});
    }
    // BESM-6 writes its Russian letters in 0x60-0x7F: a text with none there reads as nothing
    // but packed blanks, which no letter pair can outweigh (random Russian letters in KOI-8 were
    // taken for it, sure).
    if (census.besmLetters > 0) {
        Candidate& besm = r.code(Code::Besm6);
        besm.why = "Russian capitals in 0x60-0x7F, packed blanks";
        // Against plain ASCII by runs of four symbols, as English and the transliteration are;
        // against the one-byte codes by the Russian letter pairs, with its packed blanks.
        scored.push_back({&besm, census.high == 0 ? latinCosts.besm
                                                  : static_cast<double>(
                                                        CostOf(tables.pairs[kBesmTable], head))});
        if (census.high == 0 && BesmReadsAsTranslit(head))
            scored.back().cost = std::max(scored.back().cost, latinCosts.translit + kNat);
    }
    double best = scored.front().cost;
    for (const Scored& s : scored) best = std::min(best, s.cost);
    // Printable ASCII is a text, whatever its words: only bytes above 0x7F can be random data.
    if (census.high > 0 && best > kRandomCostPerByte * static_cast<double>(head.size())) {
        r.add(Guess::Binary, "no letter pairs of any language: random or compressed data");
        return r.decided(r.last(), "no letter pairs of any language");
    }
    // Russian in Latin letters or BESM-6 is certain only where it reads clearly better than
    // English letter by letter: German, French or Spanish in plain ASCII, which the English
    // model knows little better, reads up to 1.5 nats a letter better as either.
    bool mayBeCertain = true;
    for (const Scored& s : scored) {
        const Code c = s.candidate->code;
        if (s.cost != best || s.candidate->guess != Guess::Code ||
            (c != Code::Latin && c != Code::Besm6))
            continue;
        double second = std::numeric_limits<double>::infinity();
        for (const Scored& other : scored)
            if (&other != &s) second = std::min(second, other.cost);
        std::size_t letters = 0;
        for (int b = 'A'; b <= 'Z'; ++b) letters += census.counts[b] + census.counts[b + 0x20];
        mayBeCertain = second - best >= kSureLatinPerLetter * static_cast<double>(letters);
    }
    for (const Scored& s : scored)
        if (s.cost == best && census.high > 0 && s.candidate->guess == Guess::Code &&
            MostlyLoneLetters(s.candidate->code, head))
            mayBeCertain = false;
    Normalise(scored);
    r.whyOthers(census.high > 0 ? "bytes above 0x7F" : "reads ASCII as ascii does");
    return r.finish(mayBeCertain);
}

}  // namespace engine

namespace engine {

std::span<const Code> PairScoredCodes() {
    return kOneByteCodes;
}

const PairCostLanes& ThePairCostLanes() {
    static_assert(kOneByteCount <= kPairLanes, "a lane for every one-byte code");
    static const std::unique_ptr<PairCostLanes> lanes = [] {
        auto l = std::make_unique<PairCostLanes>();
        const Tables& t = TheTables();
        for (std::size_t pair = 0; pair < 256 * 256; ++pair)
            for (std::size_t i = 0; i < kOneByteCount; ++i)
                (*l)[pair * kPairLanes + i] = t.pairs[i][pair];
        return l;
    }();
    return *lanes;
}

int PairCostUnitsPerNat() {
    return kNat;
}

void PrepareDetector() {
    TheTables();
    PrepareLatinModels();
    ThePairCostLanes();
}

}  // namespace engine
