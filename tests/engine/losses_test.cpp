// The loss report of reads and writes, by kind and place, for every code; the byte rules kept
// byte for byte without exact recoding; exact recoding against glibc iconv.

#include "losses.h"

#include <gtest/gtest.h>

#include "loss_expect.h"
#include <iconv.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "code_lists.h"
#include "codes.h"
#include "document.h"
#include "iconv_check.h"
#include "loss_message.h"
#include "loss_text.h"
#include "memory_files.h"
#include "memory_session.h"

namespace engine {
namespace {

using namespace std::string_literals;
using testing::MemorySession;
using testing::W;
using testing::CodeParamName;
using testing::OneByteIconvCodes;
using testing::UnicodeCode;

constexpr auto kNoEq = LossKind::NoEquivalent;
constexpr auto kUndefined = LossKind::Undefined;
constexpr auto kBad = LossKind::IllFormed;
constexpr auto kBox = LossKind::BoxDrawing;
constexpr auto kYo = LossKind::Simplified;
constexpr auto kRule = LossKind::ClassicRule;

using testing::Byte;
using testing::Hex;


using testing::Iconv;

// An ill-formed piece of input as a loss report holds it.
char32_t Sequence(std::string_view bytes) {
    return IllFormedBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string MustIconv(const char* from, const char* to, const std::string& in) {
    auto out = Iconv(from, to, in);
    EXPECT_TRUE(out) << from << " to " << to << ": " << Hex(in);
    return out.value_or("");
}

std::string Ucs4(char32_t cp) {
    return {static_cast<char>(cp >> 24), static_cast<char>(cp >> 16), static_cast<char>(cp >> 8),
            static_cast<char>(cp)};
}

// The character glibc gives a byte of `code`; nullopt where the code leaves it undefined.
std::optional<char32_t> CharOf(const char* code, int b) {
    auto ucs4 = Iconv(code, "UCS-4BE", Byte(b));
    if (!ucs4 || ucs4->size() != 4) return std::nullopt;
    char32_t cp = 0;
    for (char c : *ucs4) cp = (cp << 8) | static_cast<std::uint8_t>(c);
    return cp;
}

// Windows-1251's free byte 0x98 is U+0098 to this program; glibc leaves it undefined.
std::optional<char32_t> CharOfWinByte(int b) {
    return b == 0x98 ? std::optional<char32_t>(0x98) : CharOf("CP1251", b);
}

std::optional<std::string> WinBytesOf(char32_t cp) {
    return cp == 0x98 ? std::optional<std::string>("\x98") : Iconv("UCS-4BE", "CP1251", Ucs4(cp));
}

// Windows-1251 bytes of a text in this program's terms (U+0098 included).
std::string WinText(std::u32string_view text) {
    std::string out;
    for (char32_t cp : text) out += WinBytesOf(cp).value_or("!");
    return out;
}

// Pseudographics: the Box Drawing and Block Elements blocks, and the black square of DOS and KOI-8.
bool IsBoxOrBlock(char32_t cp) {
    return cp >= 0x2500 && cp <= 0x25A0;
}

std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct Read {
    ReadResult result;
    std::vector<std::string> lines;
};

Read ReadBytes(const std::string& bytes, Code code, bool exact, bool fastPath = true) {
    MemoryFileSystem files;
    files.add("in", bytes);
    MemorySession m(files);
    Read r;
    r.result =
        ReadDocument(m.s, {.path = "in", .code = code, .rules = exact ? Rules::True : Rules::Classic, .fastPath = fastPath});
    r.lines = m.lines();
    return r;
}

struct Written {
    WriteResult result;
    std::string bytes;
};

Written WriteLines(const std::vector<std::string>& lines, Code code, bool exact) {
    MemoryFileSystem files;
    MemorySession m(files);
    for (const auto& l : lines) m.text.append(l);
    Written w;
    w.result = WriteDocument(
        m.s, {.path = "out", .code = code, .lineEnds = LineEnds::Unix, .rules = exact ? Rules::True : Rules::Classic});
    EXPECT_EQ(w.result.status, WriteStatus::Written);
    if (const std::string* out = files.find("out")) w.bytes = *out;
    return w;
}

void ExpectSameReport(const LossReport& got, const LossReport& want) {
    ExpectSameLosses(got, want);
    for (std::size_t k = 0; k < kLossKinds; ++k) {
        std::vector<std::string> gotChars, wantChars;
        for (char32_t c : got.characters[k]) gotChars.push_back(U(c));
        for (char32_t c : want.characters[k]) wantChars.push_back(U(c));
        EXPECT_EQ(gotChars, wantChars) << kLossKindNames[k];
    }
}

// The byte rules as they always were: the plain functions, Ё and ё flattened on the way out.
std::string ByRules(std::string_view bytes, std::uint8_t (*rule)(std::uint8_t)) {
    std::string out;
    for (char c : bytes) out += static_cast<char>(rule(static_cast<std::uint8_t>(c)));
    return out;
}

std::string WrittenByRules(Code code, const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        for (char c : line) {
            const std::uint8_t b = FlattenYo(static_cast<std::uint8_t>(c));
            switch (code) {
                case Code::Dos:
                    out += static_cast<char>(WinToDos(b));
                    break;
                case Code::Koi8:
                    out += static_cast<char>(WinToKoi(b));
                    break;
                case Code::Latin: {
                    WriteBytes w = WinToLatin(b);
                    out.append(reinterpret_cast<const char*>(w.bytes.data()), w.count);
                    break;
                }
                default:
                    out += static_cast<char>(b);
            }
        }
        out += '\n';
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Writes: one line of every sign the codes differ in, Ё and ё, and Windows-1251's free 0x98.

const std::u32string kSignText[] = {U"Цена", U"«Ёлка» – “ёж” — ‘я’ … № € • \x98"};

struct WriteCase {
    Code code;
    bool exact;
    std::u32string lost;  // the characters counted; Ё and ё as Yo written as Ye when flattened
    bool flattened;
    const char* iconvName;     // the output is expectedUtf8 in it; null: by the byte rules
    std::string expectedUtf8;  // empty: the text as it is
};

TEST(WriteLosses, EachKindIntoEachCode) {
    const std::u32string allSigns = U"«»–“”—‘’…№€•\x98";
    const std::u32string isoLacks = U"«»–“”—‘’…€•";
    const WriteCase cases[] = {
        {Code::Windows, false, U"Ёё", true, nullptr, {}},
        {Code::Dos, false, allSigns + U"Ёё", true, nullptr, {}},
        {Code::Koi8, false, allSigns + U"Ёё", true, nullptr, {}},
        {Code::Latin, false, allSigns + U"Ёё", true, nullptr, {}},
        {Code::Utf8, false, U"", false, "UTF-8", "Цена\n«Ёлка» – “ёж” — ‘я’ … № € • \u0098\n"},
        {Code::Iso88595, false, isoLacks, false, "ISO-8859-5",
         "Цена\n?Ёлка? ? ?ёж? ? ?я? ? № ? ? \u0098\n"},
        {Code::Mac, false, U"\x98", false, "MAC-CYRILLIC",
         "Цена\n«Ёлка» – “ёж” — ‘я’ … № € • ?\n"},
        // True rules: the code's own character, else a stand-in; Windows keeps Ё and ё.
        {Code::Windows, true, U"", false, "CP1251", {}},
        {Code::Dos, true, U"«»–“”—‘’…€•\x98", false, "CP866",
         "Цена\n\"Ёлка\" - \"ёж\" - 'я' ... № EUR * ?\n"},
        {Code::Koi8, true, allSigns, false, "KOI8-R",
         "Цена\n\"Ёлка\" - \"ёж\" - 'я' ... No EUR * ?\n"},
        {Code::Latin, true, allSigns + U"Ёё", true, "ASCII",
         "Cena\n\"Elka\" - \"ezh\" - 'ja' ... No EUR * ?\n"},
        {Code::Utf8, true, U"", false, "UTF-8", "Цена\n«Ёлка» – “ёж” — ‘я’ … № € • \u0098\n"},
        {Code::Iso88595, true, isoLacks, false, "ISO-8859-5",
         "Цена\n\"Ёлка\" - \"ёж\" - 'я' ... № EUR * \u0098\n"},
        {Code::Mac, true, U"\x98", false, "MAC-CYRILLIC",
         "Цена\n«Ёлка» – “ёж” — ‘я’ … № € • ?\n"},
    };
    std::vector<std::string> lines;
    for (const auto& t : kSignText) lines.push_back(WinText(t));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CodeOf(c.code).name) + (c.exact ? ", exact" : ", byte rules"));
        LossReport want;
        for (std::size_t i = 0; i < std::size(kSignText); ++i)
            for (std::size_t k = 0; k < kSignText[i].size(); ++k) {
                const char32_t cp = kSignText[i][k];
                if (c.lost.find(cp) == std::u32string::npos) continue;
                const bool yo = cp == U'Ё' || cp == U'ё';
                // A look-alike is told apart from a "?".
                const LossKind kind = yo && c.flattened                  ? kYo
                                      : c.exact && StandIn(cp) != "?" ? LossKind::Replaced
                                                                       : kNoEq;
                want.note(kind, static_cast<std::int64_t>(i) + 1, static_cast<std::int64_t>(k) + 1,
                          cp);
            }
        Written w = WriteLines(lines, c.code, c.exact);
        ExpectSameReport(w.result.losses, want);
        std::string expected;
        if (!c.iconvName)
            expected = WrittenByRules(c.code, lines);
        else if (c.expectedUtf8.empty())  // exactly the text as it is
            expected = lines[0] + "\n" + lines[1] + "\n";
        else
            expected = MustIconv("UTF-8", c.iconvName, c.expectedUtf8);
        EXPECT_EQ(Hex(w.bytes), Hex(expected));
    }
}

// ---------------------------------------------------------------------------------------------
// Reads: box drawing and signs of DOS and KOI-8, Windows' free byte, ISO's C1 controls, Mac's
// mathematical signs and ill-formed UTF-8.

struct ReadCase {
    const char* name;
    Code code;
    bool exact;
    std::string input;
    std::uint8_t (*rule)(std::uint8_t);  // the lines are the input by it; else `lines`
    std::vector<std::string> lines;      // Windows-1251
    std::int64_t noEquivalent, undefined, illFormed, boxDrawing;
    std::vector<LossPlace> first;
    // Characters Windows-1251 has that the byte rules change all the same (KOI-8's Ё).
    std::int64_t classicRule = 0;
};

TEST(ReadLosses, EachKindFromEachCode) {
    const std::string dos = MustIconv("UTF-8", "CP866", "╔═╗ №1\n║░║ ∙√■°\n");
    const std::string koi = MustIconv("UTF-8", "KOI8-R", "┌─┐ Ёж ёж\n≤ ° ÷\n");
    const std::string mac = MustIconv("UTF-8", "MAC-CYRILLIC", "x≠y ∞ ≤ £\n");
    const std::string iso = "a\x85\x98\x9F\xA1\n";
    const std::string utf8 =
        "a\xFF"
        "b╔\xE2\x82\n";
    const std::string win =
        "a\x98"
        "b\n";
    // clang-format off
    const ReadCase cases[] = {
        {"DOS by the byte rules", Code::Dos, false, dos, &DosToWin, {}, 2, 0, 0, 7,
         {{1, 1, U'╔', kBox}, {1, 2, U'═', kBox}, {1, 3, U'╗', kBox}, {1, 5, U'№', kRule},
          {2, 1, U'║', kBox}}, 2},
        // By the true rules every character stays; a line with one that Windows-1251 lacks is
        // held in UTF-8.
        {"DOS by meaning", Code::Dos, true, dos, nullptr, {"╔═╗ №1", "║░║ ∙√■°"}, 0, 0, 0, 0, {}},
        {"KOI-8 by the byte rules", Code::Koi8, false, koi, &KoiToWin, {}, 2, 0, 0, 3,
         {{1, 1, U'┌', kBox}, {1, 2, U'─', kBox}, {1, 3, U'┐', kBox}, {1, 5, U'Ё', kRule},
          {1, 8, U'ё', kRule}}, 3},
        {"KOI-8 by meaning", Code::Koi8, true, koi, nullptr, {"┌─┐ Ёж ёж", "≤ ° ÷"}, 0, 0, 0, 0,
         {}},
        {"Windows' free byte by the byte rules", Code::Windows, false, win, &Identity, {},
         0, 1, 0, 0, {{1, 2, 0x98, kUndefined}}},
        {"Windows' free byte by meaning", Code::Windows, true, win, &Identity, {},
         0, 1, 0, 0, {{1, 2, 0x98, kUndefined}}},
        {"ISO C1 controls", Code::Iso88595, false, iso, nullptr, {"a?\x98?" + W("Ё"_w)},
         2, 0, 0, 0, {{1, 2, 0x85, kNoEq}, {1, 4, 0x9F, kNoEq}}},
        {"ISO C1 controls by meaning", Code::Iso88595, true, iso, nullptr,
         {"a\u0085\u0098\u009FЁ"}, 0, 0, 0, 0, {}},
        {"Mac signs", Code::Mac, false, mac, nullptr, {"x?y ? ? ?"}, 4, 0, 0, 0,
         {{1, 2, U'≠', kNoEq}, {1, 5, U'∞', kNoEq}, {1, 7, U'≤', kNoEq}, {1, 9, U'£', kNoEq}}},
        {"Mac signs by meaning", Code::Mac, true, mac, nullptr, {"x≠y ∞ ≤ £"}, 0, 0, 0, 0, {}},
        {"ill-formed UTF-8", Code::Utf8, false, utf8, nullptr, {"a?b???"}, 1, 0, 3, 0,
         {{1, 2, 0xFF, kBad}, {1, 4, U'╔', kNoEq}, {1, 5, 0xE2, kBad}, {1, 6, 0x82, kBad}}},
        // One U+FFFD for each maximal subpart: E2 82 is one, cut short by the line end, and
        // told by both its bytes.
        {"ill-formed UTF-8 by meaning", Code::Utf8, true, utf8, nullptr, {"a\uFFFDb╔\uFFFD"}, 0,
         0, 2, 0, {{1, 2, 0xFF, kBad}, {1, 5, Sequence("\xE2\x82"), kBad}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::vector<std::string> lines =
            c.rule ? SplitLines(ByRules(c.input, c.rule)) : c.lines;
        // Without exact recoding the block loop and the byte loop must agree.
        for (bool fastPath : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fastPath ? "" : ", byte loop") + ": " +
                         Hex(c.input));
            Read r = ReadBytes(c.input, c.code, c.exact, fastPath);
            EXPECT_EQ(r.result.status, ReadStatus::Completed);
            ASSERT_EQ(r.lines.size(), lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(Hex(r.lines[i]), Hex(lines[i]));
            const LossReport& got = r.result.losses;
            EXPECT_EQ(got.count(kNoEq), c.noEquivalent);
            EXPECT_EQ(got.count(kUndefined), c.undefined);
            EXPECT_EQ(got.count(kBad), c.illFormed);
            EXPECT_EQ(got.count(kBox), c.boxDrawing);
            EXPECT_EQ(got.count(LossKind::ClassicRule), c.classicRule);
            EXPECT_EQ(got.count(kYo), 0);
            LossReport want;
            for (const auto& p : c.first) want.note(p.kind, p.line, p.column, p.character);
            ExpectSamePlaces(got, want);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Without exact recoding every byte is what the byte rules always made of it; the marks count
// exactly the bytes whose character glibc says those rules change.

struct RuleCode {
    Code code;
    std::uint8_t (*read)(std::uint8_t);
    // glibc's name of the code, from the table of codes; the transliteration writes ASCII.
    const char* iconvName = CodeOf(code).iconvName.empty() ? "ASCII"
                                                           : CodeOf(code).iconvName.data();
};

const RuleCode kRuleCodes[] = {{Code::Windows, &Identity},
                               {Code::Dos, &DosToWin},
                               {Code::Koi8, &KoiToWin},
                               {Code::Latin, nullptr}};

std::optional<char32_t> CharIn(const char* code, int b) {
    return std::string_view(code) == "CP1251" ? CharOfWinByte(b) : CharOf(code, b);
}

TEST(ByteRules, ReadEveryByteAsBefore) {
    for (const auto& rc : kRuleCodes) {
        if (!rc.read) continue;
        SCOPED_TRACE(rc.iconvName);
        std::string file;
        for (int b = 0; b < 256; ++b) file += static_cast<char>(b);
        std::int64_t lost = 0, box = 0, undefined = 0;
        for (int b = 0x80; b < 256; ++b) {
            if (rc.code == Code::Windows && b == 0x98) {  // kept, and told as undefined
                ++lost;
                ++undefined;
                continue;
            }
            const auto meant = CharIn(rc.iconvName, b);
            ASSERT_TRUE(meant);
            if (*meant == CharOfWinByte(rc.read(static_cast<std::uint8_t>(b)))) continue;
            ++lost;
            box += IsBoxOrBlock(*meant);
        }
        for (bool fastPath : {true, false}) {
            Read r = ReadBytes(file, rc.code, false, fastPath);
            const std::vector<std::string> want = SplitLines(ByRules(file, rc.read));
            ASSERT_EQ(r.lines.size(), want.size());
            for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(Hex(r.lines[i]), Hex(want[i]));
            EXPECT_EQ(r.result.losses.total(), lost);
            EXPECT_EQ(r.result.losses.count(kBox), box);
            EXPECT_EQ(r.result.losses.count(kUndefined), undefined);
        }
    }
}

TEST(ByteRules, WriteEveryByteAsBefore) {
    std::string line;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') line += static_cast<char>(b);
    for (const auto& rc : kRuleCodes) {
        SCOPED_TRACE(rc.iconvName);
        Written w = WriteLines({line}, rc.code, false);
        EXPECT_EQ(Hex(w.bytes), Hex(WrittenByRules(rc.code, {line})));
        std::int64_t lost = 0;
        for (int b = 0x80; b < 256; ++b) {
            if (rc.code == Code::Latin) {  // letters spelt out; no sign has a place in Latin
                lost += b < 0xC0;
                continue;
            }
            const std::uint8_t out =
                static_cast<std::uint8_t>(WrittenByRules(rc.code, {Byte(b)})[0]);
            lost += CharOfWinByte(b) != CharIn(rc.iconvName, out);
        }
        EXPECT_EQ(w.result.losses.total(), lost);
        EXPECT_EQ(w.result.losses.count(kYo), 2);
    }
}

// ---------------------------------------------------------------------------------------------
// Exact recoding of all 256 bytes against glibc: the character where both codes have it, else
// a stand-in, counted. A stand-in is glibc's //TRANSLIT where that is plain ASCII; where it
// is not, the difference is one of these.

struct StandInDifference {
    char32_t cp;
    const char* ours;
    const char* glibc;  // "?": glibc has none
};

// clang-format off
const StandInDifference kAcceptedDifferences[] = {
    {U'«', "\"", "<<"}, {U'»', "\"", ">>"},   // quotation marks of one kind, as the text meant
    {U'‹', "\"", "<"},  {U'›', "\"", ">"},
    {U'„', "\"", ",,"}, {U'‚', "'", ","},
    {U'—', "-", "--"},                        // one byte for one dash
    {U'•', "*", "o"},   {U'©', "(c)", "(C)"},
    {U'°', "o", "?"},   {U'±', "+-", "?"},    {U'²', "2", "?"},  {U'¤', "$", "?"},
    {U'¦', "|", "?"},   {U'§', "S", "?"},     {U'¬', "!", "?"},  {U'¶', "P", "?"},
    {U'÷', "/", "?"},   {U'‡', "++", "?"},    {U'‰', "0/00", "?"},
    {U'√', "V", "?"},   {U'≈', "~", "?"},     {U'⌠', "|", "?"},  {U'⌡', "|", "?"},
    {U'∙', "*", "?"},   {U'·', "*", "?"},
};
// clang-format on

// A stand-in is glibc's, an accepted difference, "?" for a letter, or for pseudographics where
// glibc has none, a piece of an ASCII frame.
void ExpectSensibleStandIn(char32_t cp, std::string_view ours) {
    SCOPED_TRACE("stand-in for " + U(cp) + ": \"" + std::string(ours) + "\"");
    const std::string glibc = MustIconv("UCS-4BE", "ASCII//TRANSLIT", Ucs4(cp));
    if (ours == glibc) return;
    for (const auto& d : kAcceptedDifferences)
        if (d.cp == cp) {
            EXPECT_EQ(ours, d.ours);
            EXPECT_EQ(glibc, d.glibc);
            return;
        }
    // glibc spells the letters of the other Cyrillic alphabets in Latin ("DJ", "g`"); inside a
    // Cyrillic text that reads as noise, so they take "?".
    if (cp >= 0x0400 && cp <= 0x04FF) {
        EXPECT_EQ(ours, "?");
        return;
    }
    if (IsBoxOrBlock(cp) && glibc == "?") {
        EXPECT_TRUE(ours == "+" || ours == "-" || ours == "|" || ours == "#");
        return;
    }
    ADD_FAILURE() << "glibc gives \"" << glibc << "\"";
}

class ExactRecoding : public ::testing::TestWithParam<UnicodeCode> {};

// Every byte from 0x20 up, in lines of 32 bytes: a text, as controls would make it none.
std::string PrintableBytesIn32ByteLines() {
    std::string file;
    for (int b = 0x20; b < 256; ++b) {
        file += static_cast<char>(b);
        if (b % 32 == 31) file += '\n';
    }
    return file;
}

// The true rules read each byte as its character, as glibc does; Windows-1251's free 0x98 is
// kept as U+0098 and told as undefined.
TEST_P(ExactRecoding, ReadOfEveryByteAsIconv) {
    const UnicodeCode& uc = GetParam();
    const std::string file = PrintableBytesIn32ByteLines();
    std::string want;
    LossReport wantLosses;
    std::int64_t line = 1, column = 0;
    for (char c : file) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b == '\n') {
            want += '\n';
            ++line;
            column = 0;
            continue;
        }
        ++column;
        SCOPED_TRACE("byte " + Hex(Byte(b)));
        // A byte a Windows code leaves free holds its own code point, told as undefined.
        if (CodeOf(uc.code).trueRead->undefined[static_cast<std::size_t>(b)]) {
            wantLosses.note(kUndefined, line, column, static_cast<char32_t>(b));
            AppendUtf8(want, static_cast<char32_t>(b));
            continue;
        }
        const auto meant = CharIn(uc.iconvName, b);
        ASSERT_TRUE(meant) << "glibc leaves the byte undefined";
        AppendUtf8(want, *meant);
    }
    for (bool fastPath : {true, false}) {
        SCOPED_TRACE(fastPath ? "fast path" : "general loop");
        MemoryFileSystem files;
        files.add("in", file);
        MemorySession m(files);
        const ReadResult r = ReadDocument(
            m.s, {.path = "in", .code = uc.code, .rules = Rules::True, .fastPath = fastPath});
        std::string got;
        for (std::int64_t i = 0; i < m.text.count(); ++i) {
            AppendShown(got, m.text.lineText(i), Controls::Keep);
            got += '\n';
        }
        EXPECT_EQ(got, want);
        ExpectSameReport(r.losses, wantLosses);
    }
}

// The true rules write each character as the target's own byte, else a look-alike that is
// counted as such, else "?".
TEST_P(ExactRecoding, WriteOfEveryByteAsIconv) {
    const UnicodeCode& uc = GetParam();
    std::string line, expected;
    LossReport want;
    for (int b = 0; b < 256; ++b) {
        if (b == '\r' || b == '\n') continue;
        SCOPED_TRACE("byte " + Hex(Byte(b)));
        const auto column = static_cast<std::int64_t>(line.size()) + 1;
        line += static_cast<char>(b);
        const char32_t meant = CharOfWinByte(b).value();
        // U+0098 is Windows-1251's own 0x98 here, which glibc does not know.
        auto out = uc.code == Code::Windows ? WinBytesOf(meant)
                                            : Iconv("UCS-4BE", uc.iconvName, Ucs4(meant));
        if (out) {
            expected += *out;
            continue;
        }
        const std::string_view standIn = StandIn(meant);
        want.note(standIn == "?" ? kNoEq : LossKind::Replaced, 1, column, meant);
        ExpectSensibleStandIn(meant, standIn);
        expected += standIn;
    }
    Written w = WriteLines({line}, uc.code, true);
    EXPECT_EQ(Hex(w.bytes), Hex(expected + "\n"));
    ExpectSameReport(w.result.losses, want);
}

INSTANTIATE_TEST_SUITE_P(Iconv, ExactRecoding, ::testing::ValuesIn(OneByteIconvCodes()),
                         CodeParamName);

// ---------------------------------------------------------------------------------------------
// A write held back for its losses.

TEST(WriteLosses, HeldBackWriteTouchesNothing) {
    MemoryFileSystem files;
    files.add("out", "old content");
    MemorySession m(files);
    m.text.append("a");
    m.text.append(W("«б»"_w));
    m.state.TextChanged = true;
    WriteResult r = WriteDocument(
        m.s, {.path = "out", .code = Code::Dos, .rules = Rules::True, .keepTargetOnLoss = true});
    EXPECT_EQ(r.status, WriteStatus::NotWrittenForLoss);
    EXPECT_EQ(r.losses.count(LossKind::Replaced), 2);
    ASSERT_EQ(r.losses.first.size(), 2u);
    EXPECT_EQ(r.losses.first[0], (LossPlace{2, 1, U'«', LossKind::Replaced}));
    EXPECT_EQ(*files.find("out"), "old content");
    // Nothing may reach a target that cannot take bytes back, such as standard output.
    EXPECT_TRUE(files.writes.empty());
    EXPECT_TRUE(m.state.TextChanged);

    // Without a loss the write goes through.
    m.text.clear();
    m.text.append(W("№"_w));
    r = WriteDocument(m.s,
                      {.path = "out", .code = Code::Dos, .rules = Rules::True, .keepTargetOnLoss = true});
    EXPECT_EQ(r.status, WriteStatus::Written);
    EXPECT_EQ(Hex(*files.find("out")), "FC 0D 0A");
    EXPECT_FALSE(m.state.TextChanged);
}

// The message bar's sentence names each character as itself: in Windows-1251 while that code has
// them all, else the whole sentence in UTF-8. What would not be seen, or would join or reorder
// the text beside it, goes by its number; an ill-formed byte by its value.
TEST(LossMessage, NamesTheCharactersInTheFormTheyNeed) {
    struct Loss {
        LossKind kind;
        char32_t character;
    };
    struct Case {
        const char* what;
        std::vector<Loss> losses;
        MessageText message;
    };
    const std::string utf8Place = "). Первый: строка 1, позиция 1.";
    const Case cases[] = {
        {"a sign Windows-1251 has",
         {{kNoEq, U'№'}},
         {W("Знаков без соответствия в коде Dos: 1 (№). Первый: строка 1, позиция 1."_w)}},
        {"one it lacks turns the sentence into UTF-8",
         {{kNoEq, U'∞'}, {kNoEq, U'№'}},
         {"Знаков без соответствия в коде Dos: 2 (∞ №" + utf8Place, LineForm::Utf8}},
        {"beyond the BMP, and box drawing: each kind its own characters",
         {{kBox, U'─'}, {kNoEq, U'😀'}},
         {"Знаков без соответствия в коде Dos: 1 (😀); знаков псевдографики: 1 (─" + utf8Place,
          LineForm::Utf8}},
        {"Windows has them; the classic rules change them",
         {{LossKind::ClassicRule, U'Ё'}, {LossKind::ClassicRule, U'ё'}},
         {W("Знаков, изменённых старыми правилами: 2 (Ё ё). Первый: строка 1, позиция 1."_w)}},
        {"look-alikes: the count comes before the characters replaced",
         {{LossKind::Replaced, U'«'}, {LossKind::Replaced, U'—'}},
         {W("Знаков заменено похожими: 2 (« —). Первый: строка 1, позиция 1."_w)}},
        {"unseen ones by number, no UTF-8 for them",
         {{kNoEq, 0x202E}, {kNoEq, 0x0301}, {kNoEq, 0x00A0}, {kBad, 0xFF}},
         {W("Знаков без соответствия в коде Dos: 3 (U+202E U+0301 U+00A0); неверных байтов: 1 "
            "(0xFF). Первый: строка 1, позиция 1."_w)}},
        {"ill-formed bytes one by one, and a sequence",
         {{kBad, 0xE2}, {kBad, 0x82}},
         {W("Неверных байтов: 2 (0xE2, 0x82). Первый: строка 1, позиция 1."_w)}},
        {"an ill-formed sequence by its bytes",
         {{kBad, Sequence("\x00\xDC"s)}, {kBad, 0xFF}},
         {W("Неверных последовательностей байтов: 2 (0x00 0xDC, 0xFF). Первый: строка 1, "
            "позиция 1."_w)}},
        {"Windows' free byte is kept, not lost",
         {{kUndefined, 0x98}},
         {W("Неопределённых байтов оставлено как есть: 1 (0x98). Первый: строка 1, позиция 1."_w)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LossReport losses;
        for (const Loss& l : c.losses) losses.note(l.kind, 1, 1, l.character);
        const MessageText got = LossMessage(losses, "в коде Dos"_w);
        EXPECT_EQ(got.form, c.message.form);
        EXPECT_EQ(got.form == LineForm::Utf8 ? got.bytes : Cp1251ToUtf8(got.bytes),
                  c.message.form == LineForm::Utf8 ? c.message.bytes
                                                   : Cp1251ToUtf8(c.message.bytes));
    }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// perekod-cli's line: what the classic rules change is said so, neither "lost" nor "replaced";
// each kind is followed by its own characters and its own fate.
TEST(LossLine, SaysWhatTheClassicRulesChange) {
    LossReport losses;
    losses.note(LossKind::ClassicRule, 1, 1, U'Ё');
    losses.note(LossKind::ClassicRule, 1, 4, U'ё');
    EXPECT_EQ(LossLine(losses, "win"),
              "2 characters changed by the classic rules (Ё ё); the first at line 1, column 1");
    losses.note(LossKind::NoEquivalent, 2, 1, U'∞');
    EXPECT_EQ(LossLine(losses, "win"),
              "1 character without an equivalent in win (∞) lost, 2 characters changed by the "
              "classic rules (Ё ё); the first at line 1, column 1");
    // What would not be seen, or would turn the line round, by its number.
    LossReport unseen;
    unseen.note(LossKind::NoEquivalent, 1, 3, 0x202E);
    EXPECT_EQ(LossLine(unseen, "win"),
              "1 character without an equivalent in win (U+202E) lost; the first at line 1, "
              "column 3");
}

// The words of real reads and writes, as perekod-cli and the window's bar say them: each kind
// with its own count, its own characters and what became of them.
TEST(LossWords, EachKindWithItsOwnCharactersAndFate) {
    const std::string signs = "∞ ≤ ≥ € « » — 😀 漢";
    struct Case {
        const char* what;
        bool write;  // the UTF-8 text written in `code`; else the bytes read in it
        Code code;
        Rules rules;
        std::string text;
        std::string line;     // perekod-cli's
        std::string message;  // the window's, as UTF-8
    };
    const std::string place = "; the first at line 1, column 1";
    const std::string firstPlace = ". Первый: строка 1, позиция 1.";
    const Case cases[] = {
        {"no equivalent apart from look-alikes", true, Code::Dos, Rules::True, signs,
         "3 characters without an equivalent in dos (∞ 😀 漢) lost, 6 characters written as a "
         "look-alike in dos (≤ ≥ € « » —) replaced" + place,
         "Знаков без соответствия в коде Dos: 3 (∞ 😀 漢); знаков заменено похожими: 6 "
         "(≤ ≥ € « » —)" + firstPlace},
        {"Windows has four of them", true, Code::Windows, Rules::True, signs,
         "3 characters without an equivalent in win (∞ 😀 漢) lost, 2 characters written as a "
         "look-alike in win (≤ ≥) replaced" + place,
         "Знаков без соответствия в коде Windows: 3 (∞ 😀 漢); знаков заменено похожими: 2 "
         "(≤ ≥)" + firstPlace},
        {"the classic rules put \"?\" for all", true, Code::Dos, Rules::Classic, signs,
         "9 characters without an equivalent in dos (∞ ≤ ≥ € « ») lost" + place,
         "Знаков без соответствия в коде Dos: 9 (∞ ≤ ≥ € « »)" + firstPlace},
        {"Windows' free byte kept", false, Code::Windows, Rules::True, "a\x98" "b\n",
         "1 undefined byte (0x98) kept; the first at line 1, column 2",
         "Неопределённых байтов оставлено как есть: 1 (0x98). Первый: строка 1, позиция 2."},
        {"a sequence cut short, by the true rules", false, Code::Utf8, Rules::True, "\xE2\x82",
         "1 ill-formed sequence (0xE2 0x82) lost" + place,
         "Неверных последовательностей байтов: 1 (0xE2 0x82)" + firstPlace},
        {"a sequence cut short, by the classic rules: a \"?\" a byte", false, Code::Utf8,
         Rules::Classic, "\xE2\x82",
         "2 ill-formed bytes (0xE2, 0x82) lost" + place,
         "Неверных байтов: 2 (0xE2, 0x82)" + firstPlace},
        {"a lone low surrogate", false, Code::Utf16, Rules::True,
         "\xFF\xFE\x00\xDC"s,
         "1 ill-formed sequence (0x00 0xDC) lost" + place,
         "Неверных последовательностей байтов: 1 (0x00 0xDC)" + firstPlace},
        {"a lone high surrogate names its own unit", false, Code::Utf16, Rules::True,
         "\xFF\xFE\x3D\xD8" "a\0"s,
         "1 ill-formed sequence (0x3D 0xD8) lost" + place,
         "Неверных последовательностей байтов: 1 (0x3D 0xD8)" + firstPlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFileSystem files;
        files.add("in", c.text);
        MemorySession m(files);
        LossReport losses;
        if (c.write) {
            m.text.appendLine({c.text, LineForm::Utf8});
            const WriteResult w = WriteDocument(m.s, {.path = "out", .code = c.code, .rules = c.rules});
            EXPECT_EQ(w.status, WriteStatus::Written);
            losses = w.losses;
        } else {
            const ReadResult r = ReadDocument(m.s, {.path = "in", .code = c.code, .rules = c.rules});
            EXPECT_EQ(r.status, ReadStatus::Completed);
            losses = r.losses;
        }
        EXPECT_EQ(LossLine(losses, CodeOf(c.code).name), c.line);
        const MessageText message = LossMessage(losses, WriteCodeCaption(c.code));
        EXPECT_EQ(message.form == LineForm::Utf8 ? message.bytes : Cp1251ToUtf8(message.bytes),
                  c.message);
    }
}

}  // namespace
}  // namespace engine
