// English, Russian in Latin letters and BESM-6 told apart in a text of plain ASCII, by runs of
// four symbols: in a short text pairs and triples tell the transliteration from English too seldom.

#include "latin_costs.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "code_pages.h"
#include "detect_model.h"
#include "letter_symbols.h"

namespace engine::latin {

using namespace letters;

namespace {

// Russian in Latin letters, and BESM-6 without packed blanks, must beat English by this much per
// letter and in all: no English text may be taken for them. (BESM-6 is cheaper by the letter:
// its Russian is in small letters, which English and the transliteration write less.)
constexpr double kTranslitMarginPerLetter = 0.1 * kNat;
constexpr double kBesmMarginPerLetter = 0.05 * kNat;
constexpr double kLatinMargin = 2.0 * kNat;
// Text in Latin letters is often English in places; the transliteration may take a line as
// English at this price.
constexpr std::size_t kFewLetters = 6;
constexpr std::size_t kLongText = 64;  // letters
constexpr double kEnglishLineCost = 2.0 * kNat;
// BESM-6 writes Latin letters as capitals and Russian ones in the bytes of Latin small letters,
// so a capital next to a small letter, either way round, mixes two scripts in a word.
constexpr int kBesmMixedCost = 8 * kNat;

// The Latin models by runs of symbols. The generated model numbers a run in base n; here each
// symbol takes five bits of the index, [a << 15 | b << 10 | c << 5 | d], so that the context of
// the next byte is a shift and a mask away: a division there would hold up every byte, and the
// detector's speed on ASCII hangs on that chain from byte to byte.
constexpr unsigned kRunBits = 5;
static_assert(model::kLatinRunSymbols <= 1 << kRunBits, "a symbol fits its bits");
constexpr std::size_t kTripleSlots = std::size_t{1} << (3 * kRunBits);
constexpr std::size_t kQuadSlots = std::size_t{1} << (4 * kRunBits);
using TripleCosts = std::array<std::uint8_t, kTripleSlots>;
using QuadCosts = std::array<std::uint8_t, kQuadSlots>;

// The index of a run of `count` symbols that the generated model numbers as `key`.
constexpr std::size_t SlotOf(std::size_t key, unsigned count) {
    constexpr std::size_t n = model::kLatinRunSymbols;
    std::size_t slot = 0;
    for (unsigned i = 0; i < count; ++i, key /= n) slot |= key % n << (i * kRunBits);
    return slot;
}

void ExpandTriples(TripleCosts& out, const std::uint8_t* triples) {
    constexpr std::size_t n = model::kLatinRunSymbols;
    out.fill(model::kMaxCost);  // the slots of no symbol, never looked up
    for (std::size_t key = 0; key < n * n * n; ++key) out[SlotOf(key, 3)] = triples[key];
}

// The generated model lists only what training saw; the rest falls back to the triples.
void ExpandQuads(QuadCosts& out, const TripleCosts& triples, std::span<const std::uint32_t> quads,
                 std::span<const std::uint32_t> backoff) {
    constexpr std::size_t n = model::kLatinRunSymbols;
    for (std::size_t slot = 0; slot < kQuadSlots; ++slot) out[slot] = triples[slot % kTripleSlots];
    for (std::uint32_t b : backoff) {
        const std::size_t context = SlotOf(b >> 8, 3) << kRunBits;
        for (std::size_t d = 0; d < n; ++d) {
            std::uint8_t& cost = out[context | d];
            cost = static_cast<std::uint8_t>(
                std::min<unsigned>(cost + (b & 0xFFu), unsigned{model::kMaxCost}));
        }
    }
    for (std::uint32_t q : quads) out[SlotOf(q >> 8, 4)] = static_cast<std::uint8_t>(q & 0xFF);
}

struct LatinModels {
    TripleCosts englishTriples, translitTriples;  // what a quad never seen costs
    QuadCosts english, translit, besm;
};

// The program's transliteration writes no w and no q, and h only in zh, ch and sh: German,
// French or Spanish in plain ASCII, which the English model knows no better than it, must not
// read as Russian for that. (English words in a transliterated text are in lines of their own,
// which it takes as English.)
constexpr int kUntransliteratedCost = 3 * kNat;

void PriceUntransliterated(QuadCosts& translit) {
    constexpr std::size_t kLetterMask = (1u << kRunBits) - 1;
    for (std::size_t slot = 0; slot < kQuadSlots; ++slot) {
        const std::size_t now = slot & kLetterMask, before = (slot >> kRunBits) & kLetterMask;
        const bool foreign = now == 'w' - 'a' || now == 'q' - 'a' ||
                             (now == 'h' - 'a' && before != 'z' - 'a' && before != 'c' - 'a' &&
                              before != 's' - 'a');
        if (foreign)
            translit[slot] = static_cast<std::uint8_t>(
                std::min<unsigned>(translit[slot] + kUntransliteratedCost, 255u));
    }
}

const LatinModels& TheLatinModels() {
    static const std::unique_ptr<LatinModels> models = [] {
        auto m = std::make_unique<LatinModels>();
        ExpandTriples(m->englishTriples, model::kEnglishTriples);
        ExpandTriples(m->translitTriples, model::kTranslitTriples);
        TripleCosts besmTriples;
        ExpandTriples(besmTriples, model::kBesmTriples);
        ExpandQuads(m->english, m->englishTriples, model::kEnglishQuads,
                    model::kEnglishQuadBackoff);
        ExpandQuads(m->translit, m->translitTriples, model::kTranslitQuads,
                    model::kTranslitQuadBackoff);
        ExpandQuads(m->besm, besmTriples, model::kBesmQuads, model::kBesmQuadBackoff);
        PriceUntransliterated(m->translit);
        return m;
    }();
    return *models;
}


// English, the transliteration and BESM-6 by runs of four symbols, line by line, in a text of
// plain ASCII.
}  // namespace

LatinCosts LatinCostsOf(std::span<const std::uint8_t> bytes,
                        const std::array<std::size_t, 256>& counts) {
    const LatinModels& models = TheLatinModels();
    std::size_t smallLetters = 0, allLetters = 0;
    for (int b = 'a'; b <= 'z'; ++b) smallLetters += counts[b];
    allLetters = smallLetters;
    for (int b = 'A'; b <= 'Z'; ++b) allLetters += counts[b];
    // Lines of a few letters (a version, a number) say little of the language, but in a long text
    // many of them add up: there they count as English for both.
    const bool longText = allLetters >= kLongText;
    // BESM-6 writes Latin words in capitals: in a long text of enough Russian, the blanks and
    // signs after such a word cost as in English too. (In a short one, a text of English
    // capitals with a sign or two would read as BESM-6.)
    const bool besmByWords = longText && smallLetters * 10 >= allLetters;
    LatinCosts out;
    std::uint64_t lineEnglish = 0, lineTranslit = 0;
    std::size_t letters = 0;
    // Otherwise BESM-6 goes by lines. It writes Russian in the bytes 0x60-0x7F (the small letters
    // and `{|}~ DEL). A line with them costs by its own model, the Latin words in capitals too
    // (the help names GIMP in every other line); a line without them holds no Russian, and may be
    // English, its capitals costing as in English, at the price the transliteration pays, or,
    // without a letter, costs as English.
    // The walk keeps whole numbers, so that no add of fractions holds up the next byte: BESM-6's
    // margin is added by the count of the letters its own model priced.
    std::uint64_t lineBesm = 0, lineBesmOwn = 0;
    std::size_t lineBesmPriced = 0, lineMixed = 0;
    bool lineBesmRussian = false;
    auto endLine = [&] {
        out.english += static_cast<double>(lineEnglish);
        // A line without a letter (digits, a rule, blanks) tells no language: the two models
        // price its signs differently only by how often each corpus has them.
        const double translit =
            letters == 0 ? static_cast<double>(lineEnglish)
                         : std::min(static_cast<double>(lineTranslit) +
                                        kTranslitMarginPerLetter * static_cast<double>(letters),
                                    static_cast<double>(lineEnglish) + kEnglishLineCost);
        out.translit += longText && letters < kFewLetters ? static_cast<double>(lineEnglish)
                                                          : translit;
        const double mixed = kBesmMixedCost * static_cast<double>(lineMixed);
        const auto priced = [](std::uint64_t cost, std::size_t letters) {
            return static_cast<double>(cost) +
                   kBesmMarginPerLetter * static_cast<double>(letters);
        };
        // (A line without Russian has no small letter: its letters are capitals, priced as
        // English, and mix no scripts.)
        out.besm += besmByWords       ? priced(lineBesm, lineBesmPriced) + mixed
                    : lineBesmRussian ? priced(lineBesmOwn, letters) + mixed
                    : letters == 0    ? static_cast<double>(lineEnglish)
                                      : std::min(static_cast<double>(lineBesm),
                                                 static_cast<double>(lineEnglish) +
                                                     kEnglishLineCost);
        lineEnglish = lineTranslit = lineBesm = lineBesmOwn = 0;
        letters = lineBesmPriced = lineMixed = 0;
        lineBesmRussian = false;
    };
    // The three symbols before.
    std::size_t context = (kLatinGap << kRunBits | kLatinGap) << kRunBits | kLatinGap;
    // A walk of its own for each way BESM-6 goes, so that each keeps only its own sums in
    // registers.
    auto walk = [&](auto byWords) {
        std::uint8_t previous = '\n';
        bool inLatinWord = false;
        for (std::uint8_t b : bytes) {
            const bool capital = b >= 'A' && b <= 'Z';
            const bool small = b >= 'a' && b <= 'z';
            const bool russian = b >= 0x60;  // and below 0x80: the text is plain ASCII
            lineMixed += (previous >= 'A' && previous <= 'Z' && small) ||
                         (previous >= 0x60 && capital);
            previous = b;
            const std::uint8_t symbol = kLatinRunSymbol[b];
            const std::size_t quad = context << kRunBits | symbol;
            context = quad % kTripleSlots;
            const unsigned english = models.english[quad], besm = models.besm[quad];
            const bool letter = symbol < kApostrophe;
            lineEnglish += english;
            lineTranslit += models.translit[quad];
            if constexpr (decltype(byWords)::value) {
                if (capital)
                    inLatinWord = true;
                else if (small || symbol == kApostrophe || symbol == kOdd)
                    inLatinWord = false;
                lineBesm += inLatinWord ? english : besm;
                lineBesmPriced += letter && !inLatinWord;
            } else {
                lineBesmRussian |= russian;
                lineBesm += capital ? english : besm;
                lineBesmOwn += besm;
            }
            letters += letter;
            if (b == '\n') endLine();
        }
    };
    if (besmByWords)
        walk(std::true_type{});
    else
        walk(std::false_type{});
    endLine();
    out.translit += kLatinMargin;
    out.besm += kLatinMargin;
    return out;
}

// Whether the transliteration and BESM-6 read plain ASCII as the same Russian letters, small
// and capitals ("opredelennye", "ОПРЕДЕЛЕННЫЕ"): small letters each read alone, and alike, by
// both. Such a text is taken for the transliteration, the commoner of the two by far, unless a
// line or a sentence after the first begins with a small letter, as only BESM-6 writes them.
bool BesmReadsAsTranslit(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= 'A' && b <= 'Z') return false;  // a Latin word to BESM-6
        if (b < 0x60) continue;
        if (b > 'z') return false;  // BESM-6's Ш Э Щ Ч Ъ, signs to the transliteration
        const bool opens = (i >= 1 && bytes[i - 1] == '\n') ||
                           (i >= 2 && bytes[i - 1] == ' ' &&
                            (bytes[i - 2] == '.' || bytes[i - 2] == '!' || bytes[i - 2] == '?'));
        if (opens) return false;
        const int next = i + 1 < bytes.size() ? bytes[i + 1] : -1;
        const LatinResult latin = LatinToWin(b, next);
        if (latin.nextConsumed || latin.byte < 0xE0 || latin.byte - 0x20 != BesmToWin(b).byte)
            return false;
    }
    return true;
}

void PrepareLatinModels() { TheLatinModels(); }

}  // namespace engine::latin
