// The repair search. Each candidate layer is undone on a sample of the text: its characters are
// written back in the code they were misread as (every character must be there, else the layer
// cannot have happened) and those bytes are read in the code they were saved in. The letter-pair
// model of the detector scores each reading; the best reading must beat the text as it stands by
// a wide margin.

#include "repair.h"

#include <algorithm>
#include <array>
#include <memory>

#include "codes.h"
#include "cp1251.h"
#include "detect_code.h"
#include "language_letters.h"
#include "letter_symbols.h"
#include "repair_model.h"
#include "repair_shapes.h"
#include "true_tables.h"

namespace engine {
namespace {

using namespace letters;
using namespace repair_shapes;

// Latin-1: every byte is the character of its number.
constexpr HighHalf kLatin1High = [] {
    HighHalf t{};
    for (int b = 0x80; b < 0x100; ++b) t[b - 0x80] = static_cast<char32_t>(b);
    return t;
}();

// Windows-1252; the five bytes it leaves free read as U+0080 + byte, as Windows reads them.
constexpr HighHalf kCp1252High = [] {
    constexpr char32_t x80ToX9f[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    HighHalf t{};
    for (int i = 0; i < 32; ++i) t[i] = x80ToX9f[i];
    for (int b = 0xA0; b < 0x100; ++b) t[b - 0x80] = static_cast<char32_t>(b);
    return t;
}();

// The Western codes Russian text is misread as; one the table of codes holds is taken from it.
struct WesternCode {
    std::string_view name, title;
    const HighHalf* high;
};
constexpr WesternCode kWestern[] = {{"latin1", "Latin-1", &kLatin1High},
                                    {"cp1252", "Windows-1252", &kCp1252High}};

constexpr bool InTable(std::string_view name) {
    for (const CodeInfo& c : kCodes)
        if (c.name == name && c.decoding == Decoding::Bytes) return true;
    return false;
}

constexpr std::size_t kOneByteRows = [] {
    std::size_t n = 0;
    for (const CodeInfo& c : kCodes) n += c.decoding == Decoding::Bytes;
    for (const WesternCode& w : kWestern) n += !InTable(w.name);
    return n;
}();
constexpr std::size_t kMisreadCount = 1 + kOneByteRows;

const std::array<MisreadCode, kMisreadCount> kMisread = [] {
    std::array<MisreadCode, kMisreadCount> t{};
    std::size_t n = 0;
    t[n++] = {CodeOf(Code::Utf8).name, CodeOf(Code::Utf8).title, nullptr, Code::Utf8};
    for (const CodeInfo& c : kCodes)
        if (c.decoding == Decoding::Bytes) t[n++] = {c.name, c.title, c.unicode, c.id};
    for (const WesternCode& w : kWestern)
        if (!InTable(w.name)) t[n++] = {w.name, w.title, w.high, std::nullopt};
    return t;
}();

// Every character of the one-byte codes lies below U+2600.
constexpr char32_t kEncodable = 0x2600;

struct EncodeTables {
    std::array<std::array<std::int16_t, kEncodable>, kMisreadCount> byteOf;
};

std::unique_ptr<EncodeTables> BuildEncodeTables() {
    auto t = std::make_unique<EncodeTables>();
    for (std::size_t k = 0; k < kMisreadCount; ++k) {
        auto& to = t->byteOf[k];
        to.fill(-1);
        if (!kMisread[k].high) continue;
        for (int b = 0; b < 0x80; ++b) to[b] = static_cast<std::int16_t>(b);
        for (int b = 0x80; b < 0x100; ++b) {
            const char32_t cp = (*kMisread[k].high)[b - 0x80];
            if (cp < kEncodable && to[cp] < 0) to[cp] = static_cast<std::int16_t>(b);
        }
        // Mac Cyrillic's 0xFF was the currency sign before the euro took it, and glibc reads it
        // so still: "¤" is the "я" of Windows text read as Mac there.
        if (kMisread[k].row == Code::Mac && to[0xA4] < 0) to[0xA4] = 0xFF;
    }
    return t;
}

const EncodeTables& Encoders() {
    static const std::unique_ptr<EncodeTables> tables = BuildEncodeTables();
    return *tables;
}

// The text's characters in one-byte code `k`; false when one of them is not there.
bool Encode(std::u32string_view text, std::size_t k, std::string& out) {
    const auto& to = Encoders().byteOf[k];
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t cp = text[i];
        if (cp >= kEncodable) return false;
        const std::int16_t b = to[cp];
        if (b < 0) return false;
        out[i] = static_cast<char>(b);
    }
    return true;
}

// A character the misreading made can be lost on the way: a copy or a recoder puts a blank or
// "?" for one it cannot show (KOI-8's no-break space, its "÷"), and the UTF-8 sequence whose
// second byte it was is broken. Its place is kept (as U+FFFD, with the lead byte that tells which
// 64 characters it can have been) for the model to fill.
struct LostCharacter {
    std::size_t at;
    std::uint8_t lead;
};
// At most one lost character for this many sequences that came out whole: text of another code
// read as UTF-8 breaks nearly every sequence, and is no such damage.
constexpr std::size_t kWholePerLost = 4;

// Well-formed UTF-8 only; `cutEnd`: a sequence cut by the end of a sample is dropped. With `lost`,
// a two-byte sequence whose second byte became a blank or "?" is taken as a lost character.
bool DecodeUtf8(std::string_view bytes, std::u32string& out, bool cutEnd,
                std::vector<LostCharacter>* lost = nullptr) {
    out.clear();
    out.reserve(bytes.size());
    if (lost) lost->clear();
    std::size_t whole = 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            out += b;
            ++i;
            continue;
        }
        int length;
        char32_t cp, least;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, cp = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, cp = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, cp = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (lost && length == 2 && i + 1 < n && (p[i + 1] == ' ' || p[i + 1] == '?')) {
            lost->push_back({out.size(), b});
            out += U'\uFFFD';
            i += 2;
            continue;
        }
        if (i + length > n) {
            for (std::size_t k = i + 1; k < n; ++k)
                if ((p[k] & 0xC0) != 0x80) return false;
            return cutEnd;
        }
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out += cp;
        ++whole;
        i += length;
    }
    return !lost || lost->size() * kWholePerLost <= whole;
}

bool Decode(std::string_view bytes, std::size_t k, std::u32string& out, bool cutEnd) {
    const HighHalf* high = kMisread[k].high;
    if (!high) return DecodeUtf8(bytes, out, cutEnd);
    out.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = CodePointIn(*high, static_cast<std::uint8_t>(bytes[i]));
    return true;
}

void FillLost(std::u32string& text, const std::vector<LostCharacter>& lost);

// A layer's bytes read in the code they were saved in; characters lost on the way are filled
// with the model's best guess, and `guessed` counts them.
bool DecodeLayer(std::string_view bytes, std::size_t k, std::u32string& out, bool cutEnd,
                 std::size_t& guessed) {
    guessed = 0;
    if (kMisread[k].high) return Decode(bytes, k, out, cutEnd);
    thread_local std::vector<LostCharacter> lost;
    if (!DecodeUtf8(bytes, out, cutEnd, &lost)) return false;
    FillLost(out, lost);
    guessed = lost.size();
    return true;
}

// One character as the letter-pair model sees it.
struct Seen {
    Symbol russian;
    std::uint8_t latin;
};

Seen SeenOf(char32_t cp) {
    const int w = WindowsByteOf(cp);
    const bool lost = w < 0 || cp == 0x98;
    const auto byte = static_cast<std::uint8_t>(w < 0 ? '?' : w);
    return {RussianSymbolOf(byte, lost), LatinSymbolOf(byte)};
}

const std::array<Seen, 0x500>& SeenBelow0500() {
    static const std::array<Seen, 0x500> t = [] {
        std::array<Seen, 0x500> s{};
        for (char32_t cp = 0; cp < 0x500; ++cp) s[cp] = SeenOf(cp);
        return s;
    }();
    return t;
}

Seen SeenChar(char32_t cp) {
    return cp < 0x500 ? SeenBelow0500()[cp] : SeenOf(cp);
}

// What the model asks for `cur` after `prev`, in its units (1/16 nat).
std::uint64_t PairCost(Seen prev, Seen cur) {
    std::uint64_t cost =
        model::kRussianCosts[prev.russian.symbol * model::kRussianSymbols + cur.russian.symbol];
    if (cur.russian.symbol == kLatin)
        cost += model::kEnglishCosts[prev.latin * model::kLatinSymbols + cur.latin];
    if (prev.russian.letterCase == Case::Small && cur.russian.letterCase == Case::Capital)
        cost += kCaseCost;
    return cost;
}

// The text's cost under the model, its letters of other languages put as their stand-ins.
std::uint64_t CostOf(std::u32string_view text);
double ScoredCost(std::u32string_view text, bool asItStands = false);

// The symbol of the triples: a Russian letter, a Latin one, or anything else.
constexpr std::uint8_t TripleSymbolOf(Seen s) {
    return s.russian.symbol <= kLatin ? s.russian.symbol : repair_model::kSymbols - 1;
}

// The letter pairs, and what the two letters before say beyond the one before: the pairs alone
// cannot tell "Чтобы" from "Стобы", or "Активиза" from "«ктивиза", which Mac and Windows read
// for each other make.
std::uint64_t CostOf(std::u32string_view text) {
    const auto& below = SeenBelow0500();
    std::int64_t cost = 0;
    Seen prev = below['\n'];
    std::size_t context = TripleSymbolOf(prev) * repair_model::kSymbols + TripleSymbolOf(prev);
    for (char32_t cp : text) {
        const Seen cur = cp < 0x500 ? below[cp] : SeenOf(cp);
        cost += static_cast<std::int64_t>(PairCost(prev, cur));
        const std::size_t triple = context * repair_model::kSymbols + TripleSymbolOf(cur);
        cost -= repair_model::kTripleGains[triple];
        context = triple % (repair_model::kSymbols * repair_model::kSymbols);
        prev = cur;
    }
    return static_cast<std::uint64_t>(std::max<std::int64_t>(cost, 0));
}

// Each lost character becomes the one of its lead byte's 64 that the model likes best between
// its neighbours. The model cannot see case: a letter takes the case of the letters around it,
// and is a capital at the start of the text or of a sentence.
void FillLost(std::u32string& text, const std::vector<LostCharacter>& lost) {
    for (const LostCharacter& l : lost) {
        const Seen prev = SeenChar(l.at > 0 ? text[l.at - 1] : U'\n');
        const Seen next = SeenChar(l.at + 1 < text.size() ? text[l.at + 1] : U'\n');
        const char32_t first = static_cast<char32_t>(l.lead & 0x1F) << 6;
        char32_t best = first;
        std::uint64_t bestCost = UINT64_MAX;
        for (char32_t cp = first; cp < first + 64; ++cp) {
            const Seen cur = SeenChar(cp);
            const std::uint64_t cost = PairCost(prev, cur) + PairCost(cur, next);
            if (cost < bestCost) best = cp, bestCost = cost;
        }
        const Seen chosen = SeenChar(best);
        if (chosen.russian.letterCase != Case::None) {
            bool capital = next.russian.letterCase == Case::Capital;
            if (prev.russian.letterCase == Case::None && !capital) {
                std::size_t k = l.at;
                while (k > 0 && (text[k - 1] == U' ' || text[k - 1] == U'\t')) --k;
                capital = k == 0 || text[k - 1] == U'\n' || text[k - 1] == U'.' ||
                          text[k - 1] == U'!' || text[k - 1] == U'?';
            } else if (prev.russian.letterCase == Case::Small) {
                capital = false;
            }
            // The letter's other case lies among the same 64 (Ё's does not: it stays as chosen).
            for (char32_t cp = first; cp < first + 64; ++cp) {
                const Seen s = SeenChar(cp);
                if (s.russian.symbol == chosen.russian.symbol &&
                    s.russian.letterCase == (capital ? Case::Capital : Case::Small)) {
                    best = cp;
                    break;
                }
            }
        }
        text[l.at] = best;
    }
}

// Characters the Russian model has no symbol for (letters of other scripts, box drawing,
// controls), and characters above ASCII.
struct Oddness {
    std::size_t foreign = 0, high = 0;
};
Oddness OddnessOf(std::u32string_view raw, bool asItStands) {
    const auto& below = SeenBelow0500();
    std::u32string buffer;
    const std::u32string_view text = asItStands ? languages::AsScored(raw, buffer, true) : raw;
    Oddness o;
    for (char32_t cp : text) {
        if (cp < 0x80) continue;
        ++o.high;
        o.foreign += (cp < 0x500 ? below[cp] : SeenOf(cp)).russian.symbol == kForeign;
    }
    return o;
}

// A reading must beat the text as it stands by this much in all and for each character of the
// text that changed, and, in a text of no odd characters, more for each sign it makes a letter
// (quotes read as letters in an English line are no repair). The best must stand this far ahead of any other reading to be
// certain.
constexpr double kMinGain = 4.0 * kNat;
constexpr double kGainPerChanged = 0.75 * kNat;
// A layer of UTF-8 changes the text's length: each character above ASCII of the text as it
// stands counts as changed, at this much.
constexpr double kGainPerChangedUtf8 = 1.5 * kNat;
constexpr double kGainPerNewLetter = 3.0 * kNat;
constexpr double kCertainMargin = 4.0 * kNat;
// A word in the case of words that a reading puts out of it asks this much more: a repair puts
// the case of damaged words right.
constexpr double kOutOfCaseCost = 8.0 * kNat;
// Characters above ASCII that the characters of a text, written in a one-byte code, make as
// well-formed UTF-8 are themselves evidence of the misreading: clean text written so is almost
// never UTF-8. Each counts this much for the reading.
constexpr double kUtf8Evidence = 2.0 * kNat;
// A lost character filled in is the model's best guess, which its cost would take for evidence;
// this much more keeps a guess from making a reading.
constexpr double kGuessCost = 4.0 * kNat;
// A second layer must beat the best single layer by this much, and the text as it stands by this
// much more than one layer must: two misreadings are rarer than one, and two near codes (Mac and
// Windows) misread twice change a clean text's capitals alone.
constexpr double kLayerMargin = 3.0 * kNat;
constexpr double kSecondLayerCost = 4.0 * kNat;
// A letter of another language scored as its stand-in is the model's guess at it: this much for
// each (a Russian word one of whose capitals Mac read as Windows made a Serbian letter:
// "ђисунок" for "Рисунок").
constexpr double kStandInCost = 1.5 * kNat;
// How many of the best single layers the second layer starts from.
constexpr std::size_t kBeam = 4;

// The text as it stands is scored with its letters of other languages as their stand-ins, and
// its quotes and dashes that stand as such as plain signs; a reading as it is.
double ScoredCost(std::u32string_view text, bool asItStands) {
    if (!asItStands) return static_cast<double>(CostOf(text));
    thread_local std::u32string buffer;
    const std::u32string_view scored = languages::AsScored(text, buffer, true);
    double standIns = 0;
    if (scored.data() != text.data())
        for (std::size_t i = 0; i < text.size(); ++i)
            standIns += scored[i] != text[i] && IsLetter(scored[i]);
    return static_cast<double>(CostOf(scored)) + kStandInCost * standIns;
}

struct Reading {
    std::vector<Misreading> undo;  // the last misreading first
    std::u32string text;
    double model;     // the model's cost of the text
    double evidence;  // of UTF-8, over the layers undone
    std::size_t guessed = 0;  // lost characters filled in
    double cost() const { return model - evidence + kGuessCost * static_cast<double>(guessed); }
};

double HighCharacters(std::u32string_view text) {
    return static_cast<double>(
        std::count_if(text.begin(), text.end(), [](char32_t c) { return c >= 0x80; }));
}

// Every reading of `text` that undoes one more layer of `from`.
// Whether the misreading turns most small Russian letters into other characters.
bool MovesSmallLetters(Misreading m) {
    std::string bytes;
    std::u32string read;
    int moved = 0;
    for (char32_t c = U'а'; c <= U'я'; ++c) {
        const std::u32string letter(1, c);
        if (!Encode(letter, m.savedIn, bytes)) continue;
        Decode(bytes, m.readAs, read, false);
        moved += read != letter;
    }
    return moved >= 16;
}

// With `only`, just that misreading.
void Expand(const Reading& from, std::vector<Reading>& out, bool sample,
            std::optional<Misreading> only = std::nullopt) {
    std::string bytes;
    std::u32string read;
    std::size_t guessed;
    for (std::size_t b = 0; b < kMisreadCount; ++b) {
        if (only && b != only->readAs) continue;
        if (!kMisread[b].high || !Encode(from.text, b, bytes)) continue;
        for (std::size_t a = 0; a < kMisreadCount; ++a) {
            if (only && a != only->savedIn) continue;
            if (a == b || !DecodeLayer(bytes, a, read, sample, guessed)) continue;
            if (read == from.text) continue;
            const bool seen = std::any_of(out.begin(), out.end(),
                                          [&](const Reading& c) { return c.text == read; });
            if (seen) continue;
            const double evidence =
                from.evidence +
                (kMisread[a].high
                     ? 0
                     : kUtf8Evidence * (HighCharacters(read) - static_cast<double>(guessed)));
            Reading c{from.undo, read, ScoredCost(read), evidence,
                      from.guessed + guessed};
            c.undo.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
            out.push_back(std::move(c));
        }
    }
}

// Undoes the chain on the whole text; false when it does not fit. `guessed` grows by the lost
// characters filled in.
bool Apply(std::u32string_view text, const std::vector<Misreading>& undo, std::u32string& out,
           std::size_t& guessed, bool cutEnd) {
    std::u32string current(text);
    std::string bytes;
    for (const Misreading& m : undo) {
        std::size_t here;
        if (!Encode(current, m.readAs, bytes) || !DecodeLayer(bytes, m.savedIn, out, cutEnd, here))
            return false;
        guessed += here;
        current.swap(out);
    }
    out.swap(current);
    return true;
}

}  // namespace

void PrepareRepair() {
    Encoders();
    SeenBelow0500();
}

std::span<const MisreadCode> MisreadCodes() {
    return kMisread;
}

RepairResult RepairText(std::u32string_view text, const RepairSettings& settings) {
    RepairResult r;
    const std::u32string_view sample = SampleOf(text, settings.sampleChars);
    if (std::none_of(sample.begin(), sample.end(), [](char32_t c) { return c >= 0x80; }))
        return r;
    const Reading asIs{{}, std::u32string(sample), ScoredCost(sample, true), 0};
    std::vector<Reading> found;
    // Only a sample cut from a longer text may end in a cut character.
    const bool cut = settings.cutEnd || sample.size() < text.size();
    Expand(asIs, found, cut);
    const std::size_t singles = found.size();
    if (settings.maxLayers > 1 && singles > 0) {
        std::vector<std::size_t> order(singles);
        for (std::size_t i = 0; i < singles; ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t x, std::size_t y) { return found[x].cost() < found[y].cost(); });
        for (std::size_t i = 0; i < order.size() && i < kBeam; ++i) {
            if (found[order[i]].cost() >= asIs.cost()) break;
            const Reading from = found[order[i]];
            Expand(from, found, cut);
        }
        // One misreading made twice (Windows read as KOI-8, saved in Windows and read as KOI-8
        // again) is gibberish still when undone once, and the beam may not hold it. Two near
        // codes (Mac and Windows differ in "я" alone) misread twice would change no more than a
        // clean text's capitals, and are left out.
        for (std::size_t i = 0; i < singles; ++i) {
            const Reading from = found[i];
            const Misreading m = from.undo.front();
            if (kMisread[m.savedIn].high && MovesSmallLetters(m)) Expand(from, found, cut, m);
        }
    }
    if (found.empty()) return r;
    // The best single layer, and the best of two layers where it is far better.
    // Chosen with the price of the words each puts out of case, which the choice must pay too:
    // "АЭтображение" must not hide "«Отображение" (Windows read as Mac) by a fraction of a nat.
    auto ranked = [&](const Reading& x) {
        return x.cost() +
               kOutOfCaseCost * static_cast<double>(WordsPutOutOfCase(asIs.text, x.text));
    };
    auto best = std::min_element(found.begin(), found.begin() + static_cast<long>(singles),
                                 [&](const Reading& x, const Reading& y) {
                                     return ranked(x) < ranked(y);
                                 });
    for (auto it = found.begin() + static_cast<long>(singles); it != found.end(); ++it)
        if (ranked(*it) + kLayerMargin < ranked(*best) && it->text != asIs.text) best = it;
    const double gain = asIs.cost() - best->cost();
    const Oddness before = OddnessOf(asIs.text, true), after = OddnessOf(best->text, false);
    std::u32string plainBuffer;
    const std::u32string_view plain = languages::AsScored(asIs.text, plainBuffer, true);
    const double needed =
        std::max(kMinGain, (asIs.text.size() == best->text.size() ? kGainPerChanged
                                                                      : kGainPerChangedUtf8) *
                               static_cast<double>(Changed(asIs.text, best->text))) +
        (before.foreign == 0
             ? kGainPerNewLetter * static_cast<double>(NewLetters(asIs.text, plain, best->text))
             : 0) +
        kGainPerNewLetter * static_cast<double>(LostLetters(asIs.text, best->text)) +
        kOutOfCaseCost * static_cast<double>(WordsPutOutOfCase(asIs.text, best->text)) +
        kSecondLayerCost * static_cast<double>(best->undo.size() - 1);
    // A reading that is odd characters still (one odd Western reading scored against another)
    // is no repair: a repaired text has fewer of them, and few in all. Characters that came out
    // of well-formed UTF-8 (an arrow, a letter of another script) are exempt.
    const bool odd = best->evidence == 0 &&
                     (after.foreign >= std::max<std::size_t>(before.foreign, 1) ||
                      after.foreign * 4 > after.high);
    // The best other reading, or the text as it stands.
    double runnerUp = asIs.cost();
    for (const Reading& c : found)
        if (&c != &*best && c.text != best->text) runnerUp = std::min(runnerUp, c.cost());
    if (gain < needed || odd || MostlyLoneLetters(best->text) ||
        OnlyLoneNewLetters(asIs.text, best->text))
        return r;
    r.gain = gain / kNat;
    r.chain.assign(best->undo.rbegin(), best->undo.rend());
    r.certain = gain >= 2 * needed && runnerUp - best->cost() >= kCertainMargin;
    if (settings.readUncertain && !r.certain) return r;
    if (!Apply(text, best->undo, r.text, r.guessed, settings.cutEnd)) {
        r.didNotFit = true;
        r.certain = false;
        r.text.clear();
        return r;
    }
    r.repaired = true;
    // A guessed character is the model's word, not the text's.
    r.certain = r.certain && r.guessed == 0;
    return r;
}

FileCharacters CharactersOfFile(std::span<const std::uint8_t> bytes, bool head) {
    FileCharacters f;
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (view.starts_with("\xEF\xBB\xBF")) view.remove_prefix(3);
    if (DecodeUtf8(view, f.text, head)) return f;
    const Detection found = DetectCode(bytes.first(std::min(bytes.size(), kDetectBytes)));
    f.code = found.readCode();
    f.certain = found.certain;
    const CodeInfo& info = CodeOf(f.code);
    if (info.decoding == Decoding::Utf16) {
        const bool big = bytes.size() >= 2 && bytes[0] == 0xFE;
        f.text.clear();
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            char32_t unit = big ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
                const char32_t low =
                    big ? (bytes[i + 2] << 8 | bytes[i + 3]) : (bytes[i + 3] << 8 | bytes[i + 2]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            // A head may end in the middle of a pair.
            if (head && unit >= 0xD800 && unit <= 0xDBFF && i + 3 >= bytes.size()) break;
            // A surrogate without its partner is no character: its UTF-8 would be ill-formed.
            if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;
            f.text += unit;
        }
        // An odd byte at the end of the file (a head's may be half a unit).
        if (!head && bytes.size() > 2 && bytes.size() % 2 == 1) f.text += U'\uFFFD';
        return f;
    }
    // The transliteration and BESM-6 hold no misread Cyrillic: their bytes as Windows-1251.
    const HighHalf& high = info.unicode ? *info.unicode : kCp1251HighHalf;
    f.text.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) f.text[i] = CodePointIn(high, bytes[i]);
    return f;
}

std::string Utf8OfText(std::u32string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        const WriteBytes w = Utf8Of(cp);
        out.append(reinterpret_cast<const char*>(w.bytes.data()), w.count);
    }
    return out;
}

}  // namespace engine

namespace engine {

std::u32string TextOfUtf8(std::string_view utf8) {
    std::u32string out, line;
    while (!utf8.empty()) {
        const std::size_t nl = utf8.find('\n');
        const std::size_t end = nl == std::string_view::npos ? utf8.size() : nl + 1;
        if (DecodeUtf8(utf8.substr(0, end), line, false)) {
            out += line;
        } else {
            // A line that is not well-formed: its bytes above ASCII each one U+FFFD.
            for (char c : utf8.substr(0, end))
                out += static_cast<std::uint8_t>(c) < 0x80 ? static_cast<char32_t>(c) : U'\uFFFD';
        }
        utf8.remove_prefix(end);
    }
    return out;
}

FileRepair RepairFile(std::span<const std::uint8_t> bytes) {
    FileRepair f;
    const std::span<const std::uint8_t> head = bytes.first(std::min(bytes.size(), kDetectBytes));
    const bool cut = head.size() < bytes.size();
    const FileCharacters start = CharactersOfFile(head, cut);
    f.savedAs = start.code;
    f.result = RepairText(start.text, {.cutEnd = cut, .readUncertain = !start.certain});
    f.result.text.clear();
    f.result.guessed = 0;  // counted again over the whole file
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto asItWas = [&] {
        f.utf8.clear();
        f.sameBytes = f.savedAs == Code::Utf8;
        if (!f.sameBytes) f.utf8 = Utf8OfText(CharactersOfFile(bytes).text);
    };
    if (!f.result.repaired) {
        asItWas();
        return f;
    }
    const std::vector<Misreading> undo(f.result.chain.rbegin(), f.result.chain.rend());
    const std::size_t code = [&] {
        for (std::size_t k = 0; k < kMisreadCount; ++k)
            if (kMisread[k].row == f.savedAs) return k;
        return std::size_t{0};
    }();
    std::string_view rest = all;
    if (f.savedAs == Code::Utf8 && rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    f.utf8.reserve(rest.size());
    std::u32string chars, repaired;
    constexpr std::size_t kStretch = 1 << 20;
    while (!rest.empty()) {
        // Whole lines: a line end is itself in every code and every layer.
        std::size_t end = rest.size();
        if (end > kStretch) {
            const std::size_t nl = rest.find('\n', kStretch);
            end = nl == std::string_view::npos ? rest.size() : nl + 1;
        }
        const bool ok = Decode(rest.substr(0, end), code, chars, false) &&
                        Apply(chars, undo, repaired, f.result.guessed, false);
        if (!ok) {
            f.result.repaired = false;
            f.result.didNotFit = true;
            f.result.certain = false;
            asItWas();
            return f;
        }
        f.utf8 += Utf8OfText(repaired);
        rest.remove_prefix(end);
    }
    f.result.certain = f.result.certain && f.result.guessed == 0;
    return f;
}

}  // namespace engine
