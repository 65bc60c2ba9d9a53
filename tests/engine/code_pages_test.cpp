/*
 * Checks the conversions between Windows-1251, DOS, KOI-8, BESM and Latin transliteration, and
 * those from Windows bytes to UTF-8. The one-byte conversions are compared for all 256 values with
 * tables built from the hand-written kLetters, and the letters of DOS and KOI-8 once more with
 * iconv. WriteIn, WriteLatin and ReadLatin repeat the order of steps of whole-text conversion, so
 * that round trips show which letters survive and which merge. The last tests cover the UTF-8
 * side: control characters shown as pictures or kept, and the bytes that the _w literals give.
 */
#include "code_pages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cp1251.h"

namespace {

using engine::BesmToWin;
using engine::DosToWin;
using engine::FlattenYo;
using engine::KoiToWin;
using engine::LatinToWin;
using engine::WinToDos;
using engine::WinToKoi;
using engine::WinToLatin;
using engine::operator""_w;

// The codes of each Russian letter other than Ё and ё, written out by hand from the published
// code pages and our transliteration, so that the expectations never come from the tables the
// code is built on.
struct Letter {
    // The letter's byte in each of the three codes; the Windows codes of all rows together fill
    // C0-FF.
    std::uint8_t win, dos, koi;
    const char* latin;      // what WinToLatin writes
    // Equals `win` except for Ъ, ъ and Ь: they share the form "'" with ь, so all of them come back
    // as 0xFC.
    std::uint8_t readBack;  // what that Latin form reads back as
};

// clang-format off: capitals, then small letters, three to a row
constexpr Letter kLetters[] = {
    {0xC0, 0x80, 0xE1, "A", 0xC0},  {0xC1, 0x81, 0xE2, "B", 0xC1},  {0xC2, 0x82, 0xF7, "V", 0xC2},
    {0xC3, 0x83, 0xE7, "G", 0xC3},  {0xC4, 0x84, 0xE4, "D", 0xC4},  {0xC5, 0x85, 0xE5, "E", 0xC5},
    {0xC6, 0x86, 0xF6, "Zh", 0xC6}, {0xC7, 0x87, 0xFA, "Z", 0xC7},  {0xC8, 0x88, 0xE9, "I", 0xC8},
    {0xC9, 0x89, 0xEA, "J", 0xC9},  {0xCA, 0x8A, 0xEB, "K", 0xCA},  {0xCB, 0x8B, 0xEC, "L", 0xCB},
    {0xCC, 0x8C, 0xED, "M", 0xCC},  {0xCD, 0x8D, 0xEE, "N", 0xCD},  {0xCE, 0x8E, 0xEF, "O", 0xCE},
    {0xCF, 0x8F, 0xF0, "P", 0xCF},  {0xD0, 0x90, 0xF2, "R", 0xD0},  {0xD1, 0x91, 0xF3, "S", 0xD1},
    {0xD2, 0x92, 0xF4, "T", 0xD2},  {0xD3, 0x93, 0xF5, "U", 0xD3},  {0xD4, 0x94, 0xE6, "F", 0xD4},
    {0xD5, 0x95, 0xE8, "X", 0xD5},  {0xD6, 0x96, 0xE3, "C", 0xD6},  {0xD7, 0x97, 0xFE, "Ch", 0xD7},
    {0xD8, 0x98, 0xFB, "Sh", 0xD8}, {0xD9, 0x99, 0xFD, "Sc", 0xD9}, {0xDA, 0x9A, 0xFF, "'", 0xFC},
    {0xDB, 0x9B, 0xF9, "Y", 0xDB},  {0xDC, 0x9C, 0xF8, "'", 0xFC},  {0xDD, 0x9D, 0xFC, "Je", 0xDD},
    {0xDE, 0x9E, 0xE0, "Ju", 0xDE}, {0xDF, 0x9F, 0xF1, "Ja", 0xDF}, {0xE0, 0xA0, 0xC1, "a", 0xE0},
    {0xE1, 0xA1, 0xC2, "b", 0xE1},  {0xE2, 0xA2, 0xD7, "v", 0xE2},  {0xE3, 0xA3, 0xC7, "g", 0xE3},
    {0xE4, 0xA4, 0xC4, "d", 0xE4},  {0xE5, 0xA5, 0xC5, "e", 0xE5},  {0xE6, 0xA6, 0xD6, "zh", 0xE6},
    {0xE7, 0xA7, 0xDA, "z", 0xE7},  {0xE8, 0xA8, 0xC9, "i", 0xE8},  {0xE9, 0xA9, 0xCA, "j", 0xE9},
    {0xEA, 0xAA, 0xCB, "k", 0xEA},  {0xEB, 0xAB, 0xCC, "l", 0xEB},  {0xEC, 0xAC, 0xCD, "m", 0xEC},
    {0xED, 0xAD, 0xCE, "n", 0xED},  {0xEE, 0xAE, 0xCF, "o", 0xEE},  {0xEF, 0xAF, 0xD0, "p", 0xEF},
    {0xF0, 0xE0, 0xD2, "r", 0xF0},  {0xF1, 0xE1, 0xD3, "s", 0xF1},  {0xF2, 0xE2, 0xD4, "t", 0xF2},
    {0xF3, 0xE3, 0xD5, "u", 0xF3},  {0xF4, 0xE4, 0xC6, "f", 0xF4},  {0xF5, 0xE5, 0xC8, "x", 0xF5},
    {0xF6, 0xE6, 0xC3, "c", 0xF6},  {0xF7, 0xE7, 0xDE, "ch", 0xF7}, {0xF8, 0xE8, 0xDB, "sh", 0xF8},
    {0xF9, 0xE9, 0xDD, "sc", 0xF9}, {0xFA, 0xEA, 0xDF, "'", 0xFC},  {0xFB, 0xEB, 0xD9, "y", 0xFB},
    {0xFC, 0xEC, 0xD8, "'", 0xFC},  {0xFD, 0xED, 0xDC, "je", 0xFD}, {0xFE, 0xEE, 0xC0, "ju", 0xFE},
    {0xFF, 0xEF, 0xD1, "ja", 0xFF},
};
// clang-format on
static_assert(std::size(kLetters) == 64);

// These two lie outside the C0-FF run of the other letters, so kLetters leaves them out and each
// expectation has to deal with them itself.
constexpr std::uint8_t kYoCapital = 0xA8, kYoSmall = 0xB8;

using Table = std::array<std::uint8_t, 256>;

// The starting point of the expected tables: a byte that no later step overwrites is expected to
// come through unchanged.
Table IdentityTable() {
    Table t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<std::uint8_t>(b);
    return t;
}

// Comparing these strings instead of the bytes makes a failure print codes; gtest would show a
// std::uint8_t as a character.
std::string Hex(int b) {
    char s[8];
    std::snprintf(s, sizeof s, "%02X", b);
    return s;
}

// Both members are plain function pointers, so the lambdas in the list must not capture anything.
// `expected` builds its table when called.
struct SweepCase {
    const char* name;
    std::uint8_t (*convert)(std::uint8_t);
    Table (*expected)();
};

// What each one-byte conversion gives for every byte, from the letter table above.
const SweepCase kSweeps[] = {
    {"DosToWin", &DosToWin,
     [] {
         Table t = IdentityTable();
         for (const auto& l : kLetters) t[l.dos] = l.win;
         // DOS has its own codes for Ё and ё, and reading recognises them, although WinToDos alone
         // does not produce them from 0xA8 and 0xB8.
         t[0xF0] = kYoCapital;
         t[0xF1] = kYoSmall;
         return t;
     }},
    {"KoiToWin", &KoiToWin,
     [] {
         Table t = IdentityTable();
         // No entry for Ё or ё follows: their KOI8-R codes, 0xB3 and 0xA3, are expected to pass
         // unchanged.
         for (const auto& l : kLetters) t[l.koi] = l.win;
         return t;
     }},
    {"WinToDos", &WinToDos,
     [] {
         Table t = IdentityTable();
         // Only C0-FF change. Bytes 80-BF stay as they are, so two inputs can give the same DOS
         // byte: 0xC5 becomes 0x85, and 0x85 remains 0x85.
         for (const auto& l : kLetters) t[l.win] = l.dos;
         return t;
     }},
    {"WinToKoi", &WinToKoi,
     [] {
         Table t = IdentityTable();
         // The KOI-8 letter codes fill the same range C0-FF as the Windows ones, so this only
         // reorders that range and, unlike the DOS conversion, can be undone for every byte.
         for (const auto& l : kLetters) t[l.win] = l.koi;
         return t;
     }},
    {"FlattenYo", &FlattenYo,
     [] {
         Table t = IdentityTable();
         t[kYoCapital] = 0xC5;
         t[kYoSmall] = 0xE5;
         return t;
     }},
    // The whole write step for DOS and KOI-8: Ё and ё are written as Е and е.
    {"FlattenYo+WinToDos", [](std::uint8_t b) { return WinToDos(FlattenYo(b)); },
     [] {
         Table t = IdentityTable();
         for (const auto& l : kLetters) t[l.win] = l.dos;
         // Two steps: 0xA8 is flattened to 0xC5, which DOS writes as 0x85; in the same way 0xB8
         // goes through 0xE5 to 0xA5.
         t[kYoCapital] = 0x85;
         t[kYoSmall] = 0xA5;
         return t;
     }},
    {"FlattenYo+WinToKoi", [](std::uint8_t b) { return WinToKoi(FlattenYo(b)); },
     [] {
         Table t = IdentityTable();
         for (const auto& l : kLetters) t[l.win] = l.koi;
         // Here 0xA8 goes through 0xC5 to 0xE5, and 0xB8 through 0xE5 to 0xC5. The results look
         // swapped because KOI-8 puts small letters below capitals.
         t[kYoCapital] = 0xE5;
         t[kYoSmall] = 0xC5;
         return t;
     }},
    {"BesmToWin byte", [](std::uint8_t b) { return BesmToWin(b).byte; },
     [] {
         Table t = IdentityTable();
         // Every byte from 0x80 up yields a blank; how many more blanks belong to it is in
         // extraBlanks, which has a test of its own. In the lower half only 60-7F are overwritten
         // below: А, 0xE1 in KOI-8, sits at 0x61.
         for (int b = 0x80; b < 256; ++b) t[b] = ' ';
         // 60-7F are the capitals that KOI-8 puts at b + 0x80.
         for (const auto& l : kLetters)
             if (l.koi >= 0xE0) t[l.koi - 0x80] = l.win;
         return t;
     }},
};

TEST(CodePages, EveryByteMatchesTheLetterTable) {
    for (const auto& sweep : kSweeps) {
        SCOPED_TRACE(sweep.name);
        // Built once for each conversion and then compared with all 256 results.
        const Table expected = sweep.expected();
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(Hex(sweep.convert(static_cast<std::uint8_t>(b))), Hex(expected[b]))
                << "byte " << Hex(b);
    }
}

TEST(CodePages, BesmBlankCountsEveryByte) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + Hex(b));
        // The count leaves out the blank returned as the byte itself: 0x80 gives 0 extra and 0xFF
        // gives 127, which makes 128 blanks in the line.
        EXPECT_EQ(BesmToWin(static_cast<std::uint8_t>(b)).extraBlanks, b >= 0x80 ? b - 0x80 : 0);
    }
}

TEST(CodePages, BesmEdgeCases) {
    struct Case {
        std::uint8_t in;
        int blanks;  // in the line, extra ones and the byte given together
        std::uint8_t out;
    };
    const Case cases[] = {
        {0x80, 1, ' '},          {0x85, 6, ' '},  {0xFF, 128, ' '}, {0x7F, 0, 0xDA /* Ъ */},
        {0x60, 0, 0xDE /* Ю */}, {0x5F, 0, 0x5F}, {0x41, 0, 'A'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("byte " + Hex(c.in));
        auto r = BesmToWin(c.in);
        // Adds the returned byte when it is a blank, so 0x85 counts 5 + 1 = 6 and a letter such as
        // 0x7F counts 0.
        EXPECT_EQ(r.extraBlanks + (r.byte == ' ' ? 1 : 0), c.blanks);
        EXPECT_EQ(Hex(r.byte), Hex(c.out));
    }
}

std::string LatinOf(std::uint8_t b) {
    auto w = WinToLatin(b);
    // Only the first `count` bytes belong to the result, so the length is passed and no
    // terminating zero is relied on.
    return std::string(reinterpret_cast<const char*>(w.bytes.data()), w.count);
}

TEST(CodePages, WinToLatinEveryByte) {
    std::array<std::string, 256> expected;
    for (int b = 0; b < 256; ++b) expected[b] = std::string(1, static_cast<char>(b));
    // Replaces the one-byte default for the 64 letters only, so Ё and ё are expected to come out
    // as their own Windows bytes.
    for (const auto& l : kLetters) expected[l.win] = l.latin;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + Hex(b));
        EXPECT_EQ(LatinOf(static_cast<std::uint8_t>(b)), expected[b]);
    }
}

// The Latin read as the read pipeline drives it: an unconsumed next byte is handled as the
// following input byte, a consumed one is part of the letter.
std::string ReadLatin(std::string_view in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // -1 stands for the end of the input. The cast to unsigned char keeps a byte 0xFF at 255;
        // as a signed char it would become -1 and look like the end.
        int next = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : -1;
        auto r = LatinToWin(static_cast<std::uint8_t>(in[i]), next);
        out += static_cast<char>(r.byte);
        // Steps over the second half of a pair; otherwise "Zh" would give Ж followed by a stray h.
        if (r.nextConsumed) ++i;
    }
    return out;
}

TEST(CodePages, LatinReadOfOneByteWithoutNext) {
    std::array<std::uint8_t, 256> expected = IdentityTable();
    // Only forms of one character can be read without a next byte. Four rows share "'", but all
    // have the same readBack, so their order does not matter.
    for (const auto& l : kLetters)
        if (std::string_view(l.latin).size() == 1)
            expected[static_cast<unsigned char>(l.latin[0])] = l.readBack;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + Hex(b));
        auto r = LatinToWin(static_cast<std::uint8_t>(b), -1);
        EXPECT_EQ(Hex(r.byte), Hex(expected[b]));
        EXPECT_FALSE(r.nextConsumed);
    }
}

TEST(CodePages, LatinReadEdgeCases) {
    struct Case {
        const char* in;
        std::string_view out;
    };
    // A pair counts only when its second letter is small: "Zh" is Ж, but "ZH" is З and a lone H,
    // which stays Latin. "Sch" takes Sc as Щ and leaves the h, while "Shch" splits into Sh and ch.
    const Case cases[] = {
        {"Shch", "Шч"_w},
        {"Sch", "Щh"_w},
        {"Zhe", "Же"_w},
        {"ZH", "ЗH"_w},
        {"C ", "Ц "_w},
        {"Ie", "Э"_w},
        {"ie", "э"_w},
        {"Iu", "Ю"_w},
        {"Ia", "Я"_w},
        {"IE", "ИЕ"_w},
        {"Ii", "Ии"_w},
        {"Jx", "Йх"_w},
        {"J1", "Й1"_w},
        {"JE", "ЙЕ"_w},
        {"Je", "Э"_w},
        {"ju", "ю"_w},
        {"ja", "я"_w},
        {"'", "ь"_w},
        {"B'", "Бь"_w},
        {"Z", "З"_w},
        {"I", "И"_w},
        {"s", "с"_w},
        {"HQWhqw09", "HQWhqw09"_w},
        {"Z=", "З="_w},
        {"I=", "И="_w},
        {"Sh=", "Ш="_w},
        {"zh", "ж"_w},
        {"Privet", "Привет"_w},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ReadLatin(c.in), c.out);
    }
}

TEST(CodePages, LatinNeverConsumesABlankOrAnEqualsSign) {
    // Tries every first byte, including those that can begin a pair, so the blank or "=" is always
    // left to be handled as the next input byte.
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + Hex(b));
        EXPECT_FALSE(LatinToWin(static_cast<std::uint8_t>(b), ' ').nextConsumed);
        EXPECT_FALSE(LatinToWin(static_cast<std::uint8_t>(b), '=').nextConsumed);
    }
}

// Every letter's Latin form reads back as the table says.
TEST(CodePages, LatinRoundTripOfEveryLetter) {
    for (const auto& l : kLetters) {
        SCOPED_TRACE(l.latin);
        // Comparing whole strings also proves that a two-letter form was consumed completely: "Zh"
        // must give the single byte 0xC6.
        EXPECT_EQ(ReadLatin(LatinOf(l.win)), std::string(1, static_cast<char>(l.readBack)));
    }
}

std::string WriteIn(std::string_view text, std::uint8_t (*code)(std::uint8_t)) {
    std::string out;
    for (char c : text) {
        // Flattening has to come before the code conversion. и, 0xE8, becomes 0xA8 in DOS, and
        // FlattenYo applied after that would take it for Ё.
        auto b = FlattenYo(static_cast<std::uint8_t>(c));
        // A null `code` means that the text stays in Windows-1251 and is only flattened.
        out += static_cast<char>(code ? code(b) : b);
    }
    return out;
}

std::string WriteLatin(std::string_view text) {
    std::string out;
    // WinToLatin has no form for Ё, so without the flattening its Windows byte would end up in the
    // Latin text.
    for (char c : text) out += LatinOf(FlattenYo(static_cast<std::uint8_t>(c)));
    return out;
}

TEST(CodePages, WritingYolka) {
    EXPECT_EQ(WriteIn("Ёлка"_w, nullptr), "Елка"_w);
    // Ё goes 0xA8, 0xC5, 0x85; the rest follow the letter table: л 0xEB to 0xAB, к 0xEA to 0xAA, а
    // 0xE0 to 0xA0.
    EXPECT_EQ(WriteIn("Ёлка"_w, &WinToDos), "\x85\xAB\xAA\xA0");
    EXPECT_EQ(WriteIn("Ёлка"_w, &WinToKoi), "\xE5\xCC\xCB\xC1");
    EXPECT_EQ(WriteLatin("Ёлка"_w), "Elka");
    // The back-to-Latin edit calls WinToLatin without FlattenYo: Ё has no Latin form.
    EXPECT_EQ(LatinOf(kYoCapital), "\xA8");
}

TEST(CodePages, WriteAndReadBack) {
    struct Case {
        const char* name;
        std::string written;
        std::string_view readBack;
    };
    // Pairs that transliteration cannot keep apart: Йа is written "Ja" and Иа "Ia", and both read
    // back as Я. A Latin x in the text likewise returns as the Russian х.
    const Case cases[] = {
        {"Йа", WriteLatin("Йа"_w), "Я"_w},  {"Иа", WriteLatin("Иа"_w), "Я"_w},
        {"x", WriteLatin("x"), "х"_w},      {"ЪЬъ", WriteLatin("ЪЬъ"_w), "ььь"_w},
        {"Ёё", WriteLatin("Ёё"_w), "Ее"_w},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadLatin(c.written), c.readBack);
    }
    EXPECT_EQ(WriteLatin("Йа"_w), "Ja");
    EXPECT_EQ(WriteLatin("Иа"_w), "Ia");

    // A Windows byte 80-AF that is no letter is written to DOS unchanged and reads back as the
    // letter 0x40 higher.
    EXPECT_EQ(Hex(WinToDos(0xAB)), "AB");
    EXPECT_EQ(Hex(DosToWin(WinToDos(0xAB))), "EB");
    for (const auto& l : kLetters) {
        SCOPED_TRACE("letter " + Hex(l.win));
        EXPECT_EQ(DosToWin(WinToDos(l.win)), l.win);
    }
    for (int b = 0; b < 256; ++b) {
        // Ё and ё are the only bytes that flattening changes, so they alone cannot come back as
        // themselves.
        if (b == kYoCapital || b == kYoSmall) continue;
        SCOPED_TRACE("byte " + Hex(b));
        EXPECT_EQ(KoiToWin(WinToKoi(FlattenYo(static_cast<std::uint8_t>(b)))), b);
    }
}

// One byte through glibc's iconv; nullopt when iconv has no mapping for it.
std::optional<std::string> Iconv(const char* from, const char* to, std::string in) {
    // iconv_open takes the target code first, the reverse of this helper's parameter order.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(16, '\0');
    char* src = in.data();
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // An unmapped byte makes iconv return -1, and leftover input means an incomplete conversion. A
    // code that iconv does not know gives nullopt as well, so callers cannot tell the cases apart
    // by the result.
    if (r == static_cast<std::size_t>(-1) || srcLeft != 0) return std::nullopt;
    // dstLeft is the unused room: one byte written leaves 15 of 16, so the string shrinks to
    // length 1.
    out.resize(out.size() - dstLeft);
    return out;
}

TEST(CodePages, LettersAgreeWithIconv) {
    struct Code {
        const char* iconvName;
        std::uint8_t (*toWin)(std::uint8_t);
        std::uint8_t (*fromWin)(std::uint8_t);
    };
    const Code codes[] = {{"CP866", &DosToWin, &WinToDos}, {"KOI8-R", &KoiToWin, &WinToKoi}};
    for (const auto& code : codes) {
        SCOPED_TRACE(code.iconvName);
        // The letter a exists in both codes, so a failure here means that iconv lacks the code,
        // not that a letter has no mapping.
        ASSERT_TRUE(Iconv("CP1251", code.iconvName, "a")) << "iconv lacks " << code.iconvName;
        for (int win = 0xC0; win <= 0xFF; ++win) {
            SCOPED_TRACE("letter " + Hex(win));
            auto other = Iconv("CP1251", code.iconvName, std::string(1, static_cast<char>(win)));
            ASSERT_TRUE(other && other->size() == 1);
            auto otherByte = static_cast<std::uint8_t>((*other)[0]);
            EXPECT_EQ(Hex(code.fromWin(static_cast<std::uint8_t>(win))), Hex(otherByte));
            // The way back starts from iconv's own byte, so an error in fromWin cannot hide one in
            // toWin.
            auto back = Iconv(code.iconvName, "CP1251", *other);
            ASSERT_TRUE(back && back->size() == 1);
            EXPECT_EQ(Hex(code.toWin(otherByte)), Hex(static_cast<std::uint8_t>((*back)[0])));
        }
    }
}

TEST(Cp1251, ToUtf8AgreesWithIconvForEveryByte) {
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) continue;  // undefined in Windows-1251
        SCOPED_TRACE("byte " + Hex(b));
        std::string in(1, static_cast<char>(b));
        auto expected = Iconv("CP1251", "UTF-8", in);
        ASSERT_TRUE(expected);
        EXPECT_EQ(engine::Cp1251ToUtf8(in), *expected);
    }
}

// What a terminal would act on: C0 bytes but TAB, DEL, and C1 code points (UTF-8 C2 80-C2 9F).
std::string TerminalControlIn(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto b = static_cast<std::uint8_t>(utf8[i]);
        // 0 after the last byte, so a C2 at the very end is not counted as the start of a C1 code
        // point.
        auto next = i + 1 < utf8.size() ? static_cast<std::uint8_t>(utf8[i + 1]) : 0;
        // Carriage return and line feed count as controls too; of the C0 bytes only TAB is let
        // through.
        if ((b < 0x20 && b != '\t') || b == 0x7F || (b == 0xC2 && next >= 0x80 && next < 0xA0))
            return "byte " + Hex(b) + " at " + std::to_string(i);
    }
    return {};
}

TEST(Cp1251, PicturesLeaveNoControlForATerminal) {
    using engine::Controls;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + Hex(b));
        std::string in(1, static_cast<char>(b));
        EXPECT_EQ(TerminalControlIn(engine::Cp1251ToUtf8(in, Controls::Picture)), "");
        EXPECT_EQ(TerminalControlIn(engine::MessageToUtf8(in, Controls::Picture)), "");
    }
    for (int c1 = 0x80; c1 < 0xA0; ++c1) {
        SCOPED_TRACE("U+00" + Hex(c1));
        // C2 followed by 80-9F is the UTF-8 form of one C1 code point, so a message must show a
        // single picture for the two bytes.
        std::string name = "a\xC2" + std::string(1, static_cast<char>(c1));
        EXPECT_EQ(engine::MessageToUtf8(name, Controls::Picture), "a\u2426");
        EXPECT_EQ(engine::MessageToUtf8(name), name) << "the window's conversion keeps it";
    }

    struct Case {
        std::string_view bytes;
        std::string_view cp1251, message;  // the two conversions with Controls::Picture
    };
    // A control below 0x20 is shown as U+2400 plus its value, 0x1B as U+241B; DEL is U+2421, and
    // those without a picture of their own become U+2426. The literal before "exe.txt" is split
    // because \xAE would otherwise take the following e as another hex digit, and the bytes
    // starting with \0 need their length given. CF F0 E8 is not valid UTF-8, so a message reads it
    // as Windows-1251 as well.
    const Case cases[] = {
        {"\x1b]0;x\x07", "\u241B]0;x\u2407", "\u241B]0;x\u2407"},
        {"a\tb\r\n", "a\tb\u240D\u240A", "a\tb\u240D\u240A"},
        {std::string_view("\0\x1f\x7f", 3), "\u2400\u241F\u2421", "\u2400\u241F\u2421"},
        {"\xCF\xF0\xE8", "\u041F\u0440\u0438", "\u041F\u0440\u0438"},
        {"\x98", "\u2426", "\u2426"},
        // A bidi control in a name would turn it round: "exe.txt" shown as "txt.exe".
        {"a\xE2\x80\xAE" "exe.txt\xE2\x81\xA9", "a\u0432\u0402\u00AEexe.txt\u0432\u0403\u00A9",
         "a\u2426exe.txt\u2426"},
        // UTF-8 in a file name stays UTF-8 in a message, and only there.
        {"\xD0\x9F", "\u0420\u045F", "\u041F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::Cp1251ToUtf8(c.bytes));
        EXPECT_EQ(engine::Cp1251ToUtf8(c.bytes, Controls::Picture), c.cp1251);
        EXPECT_EQ(engine::MessageToUtf8(c.bytes, Controls::Picture), c.message);
    }
}

// Every view shows a line through AppendShown: each control as its picture, one character for
// one, whatever its form; what is written keeps them (Controls::Keep).
TEST(Cp1251, ViewsShowEachControlAsAPicture) {
    using engine::Controls;
    const std::string plain(16, 'x');  // past the eight-bytes-at-a-time skip first
    struct Case {
        const char* what;
        std::string bytes;
        engine::LineForm form;
        std::string shown;
    };
    // The UTF-8 rows put controls next to ordinary characters: U+202E is replaced while U+202F,
    // the next code point, stays. The second `plain` checks that text after a replacement is
    // copied whole.
    const Case cases[] = {
        {"Windows: C0, the free byte 0x98, a tab kept", "a\x98\x01\tb\x7F", engine::LineForm::Windows,
         "a\u2426\u2401\tb\u2421"},
        {"UTF-8: C1 and bidi controls, their neighbours as they are",
         plain + "\u0085\u2014\u202E\u2066\u202F\u00A0\u2069" + plain + "\u202A\u0098",
         engine::LineForm::Utf8, plain + "\u2426\u2014\u2426\u2426\u202F\u00A0\u2426" + plain + "\u2426\u2426"},
        {"UTF-8: C0 among letters", "\u0416\x1B[0m\u0416", engine::LineForm::Utf8,
         "\u0416\u241B[0m\u0416"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown, kept;
        engine::AppendShown(shown, {c.bytes, c.form}, Controls::Picture);
        EXPECT_EQ(shown, c.shown);
        engine::AppendShown(kept, {c.bytes, c.form}, Controls::Keep);
        // Keeping controls leaves a UTF-8 line byte for byte as it was, while a Windows line is
        // still converted to UTF-8.
        EXPECT_EQ(kept, c.form == engine::LineForm::Utf8 ? c.bytes : engine::Cp1251ToUtf8(c.bytes));
    }
    for (char32_t cp = 0x80; cp < 0xA0; ++cp) {
        std::string utf8, shown;
        engine::AppendUtf8(utf8, cp);
        // With plain text on both sides, each C1 code point has to be found after a long ordinary
        // run, and copying has to go on behind it.
        engine::AppendShown(shown, {plain + utf8 + plain, engine::LineForm::Utf8}, Controls::Picture);
        EXPECT_EQ(shown, plain + "\u2426" + plain) << static_cast<unsigned>(cp);
    }
}

TEST(Cp1251, LiteralsGiveWindowsBytes) {
    struct Case {
        std::string_view got;
        std::string_view bytes;
    };
    // Each Russian letter or sign must become one Windows byte, whatever its length in the source:
    // № is 0xB9, and « and » are 0xAB and 0xBB. ASCII text stays the same.
    const Case cases[] = {
        {"Ёлка"_w, "\xA8\xEB\xEA\xE0"}, {"Файл "_w, "\xD4\xE0\xE9\xEB "},
        {"ёЯя"_w, "\xB8\xDF\xFF"},      {"№ «»"_w, "\xB9 \xAB\xBB"},
        {"plain"_w, "plain"},           {""_w, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::Cp1251ToUtf8(c.bytes));
        EXPECT_EQ(c.got, c.bytes);
    }
}

}  // namespace
