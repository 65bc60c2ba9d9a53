// Finding text in the view's lines and bytes in the hex view's.

#include "find_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "code_pages.h"
#include "cp1251.h"
#include "hex_rows.h"
#include "memory_ports.h"

namespace engine {
namespace {

// The Windows-1251 bytes of a UTF-8 text, when that code has every character.
bool ToWindows(const std::string& utf8, std::string& out) {
    // The lead byte alone gives the sequence length, and the following bytes are read without a
    // check, so the text must be whole, well-formed UTF-8. The test literals are.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask strips the length bits from the lead byte, then each following byte adds six
        // bits. П is D0 9F: D0 leaves 0x10, shifted it is 0x400, and 0x1F from 9F makes 0x41F.
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        const int w = detail::Cp1251ByteOf(c);
        // The bytes converted so far stay in the output, so on false the caller has to drop it.
        if (w < 0) return false;
        out.push_back(static_cast<char>(w));
        i += static_cast<std::size_t>(n);
    }
    return true;
}

// Lines given in UTF-8 are held as the views hold them: Windows-1251 where that code has every
// character, else UTF-8.
MemoryTextView Lines(const std::vector<std::string>& utf8) {
    MemoryTextView view;
    for (const std::string& line : utf8) {
        // Made anew for each line, so what a failed conversion left behind never reaches the view
        // or the next line.
        std::string win;
        if (ToWindows(line, win))
            view.append(win);
        else
            view.appendLine({line, LineForm::Utf8});
    }
    return view;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    while (n-- > 0) out += s;
    return out;
}

// One search in its own small text. Rows that expect no match end at -1 and leave the remaining
// fields at their defaults, which the test then doesn't read.
struct Case {
    const char* what;
    std::vector<std::string> lines;
    FindSettings settings;
    // Expected: the line, and the column and length in characters; line -1 when none.
    std::int64_t line;
    // Counted in characters, not bytes, so a line held in UTF-8 and one held in Windows-1251 are
    // expected to answer alike.
    std::size_t column = 0, characters = 0;
    bool wrapped = false;
};

FindSettings Find(std::string pattern) {
    FindSettings s;
    s.pattern = std::move(pattern);
    return s;
}
// Takes the settings by value and changes the copy, so a row can build on Find() in place. The
// lambdas must capture nothing, or they would not convert to a plain function pointer.
FindSettings With(FindSettings s, void (*change)(FindSettings&)) {
    change(s);
    return s;
}

// A start place is a line and a byte in it, while the answer is in characters. In the wide line "∞
// да да ..." the prefix takes 4 bytes and each "да " 5, so matches start at bytes 4, 9 and so on
// up to 29 and 34. From byte 30 forward the match is at 34, which is column 2 + 6 * 3 = 20;
// backward it is at 29, column 17.
TEST(FindText, EachRule) {
    const std::vector<std::string> prose = {"Первая строка", "Ёлки и ЕЛИ в лесу",
                                            "Привет, мир!", "приветствие"};
    // Exactly as long as pieceBytes in the rows below, which is what lets a match run on into the
    // next line. "xxyz" then starts at column 249 and is reported with 2 characters, the part
    // within its first line.
    const std::string piece(251, 'x');
    // clang-format off
    const Case cases[] = {
        {"Cyrillic in either case", prose, Find("ПРИВЕТ"), 2, 0, 6},
        {"Latin in either case", {"abc", "Hello World"}, Find("wORLD"), 1, 6, 5},
        {"Ё matches Е by default", prose, Find("елки"), 1, 0, 4},
        {"and Е matches Ё", prose, Find("ЁЛИ"), 1, 7, 3},
        {"Ё apart when asked", prose,
         With(Find("елки"), [](FindSettings& s) { s.yoIsYe = false; }), -1},
        {"whole words skip a word's part", prose,
         With(Find("привет"), [](FindSettings& s) { s.wholeWords = true; s.line = 3; }),
         2, 0, 6, true},
        {"whole words: not inside a longer word", {"приветствие"},
         With(Find("привет"), [](FindSettings& s) { s.wholeWords = true; }), -1},
        {"a wide line, found by characters", {"a", "∞ и Привет ∞"}, Find("привет"), 1, 4, 6},
        {"a sign only UTF-8 holds", {"x ≠ y"}, Find("≠"), 0, 2, 1},
        // Past the first sixteen bytes of a UTF-8 line, where its first character is looked
        // for by the last bytes of its forms.
        {"a wide line: Ё found far along", {"∞ " + Repeat("слово ", 20) + "Ёжик ∞"},
         Find("ежик"), 0, 122, 4},
        {"a wide line: Latin far along", {"∞ " + Repeat("слово ", 20) + "Hello WORLD"},
         Find("world"), 0, 128, 5},
        {"a wide line: the second match after the place", {"∞ " + Repeat("да ", 12)},
         With(Find("да"), [](FindSettings& s) { s.byte = 30; }), 0, 20, 2},
        {"a wide line: backward", {"∞ " + Repeat("да ", 12)},
         With(Find("да"), [](FindSettings& s) { s.byte = 30; s.backward = true; }), 0, 17, 2},
        {"from a place: the next match", {"да да да"},
         With(Find("да"), [](FindSettings& s) { s.byte = 1; }), 0, 3, 2},
        {"backward: the match before the place", {"да да да"},
         With(Find("да"), [](FindSettings& s) { s.byte = 6; s.backward = true; }), 0, 3, 2},
        {"backward wraps to the end", {"да", "нет", "да нет"},
         With(Find("да"), [](FindSettings& s) { s.line = 0; s.backward = true; }), 2, 0, 2, true},
        {"forward wraps to the start", {"да", "нет"},
         With(Find("да"), [](FindSettings& s) { s.line = 1; }), 0, 0, 2, true},
        {"a classic line cut into pieces", {piece + "", "yz"},
         With(Find("xxyz"), [](FindSettings& s) { s.pieceBytes = 251; }), 0, 249, 2},
        {"a match from a piece's last byte", {piece + "", "yz"},
         With(Find("xyz"), [](FindSettings& s) { s.pieceBytes = 251; }), 0, 250, 1},
        {"pieces only when asked", {piece, "yz"}, Find("xxyz"), -1},
        {"a line shorter than a piece does not run on", {"xx", "yz"},
         With(Find("xxyz"), [](FindSettings& s) { s.pieceBytes = 251; }), -1},
        {"not there", prose, Find("луна"), -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryTextView view = Lines(c.lines);
        FindResult r = FindText(view, c.settings);
        // Without a match only the status counts; the match fields are left unread.
        if (c.line < 0) {
            EXPECT_EQ(r.status, FindStatus::NotFound);
            continue;
        }
        // A fatal check leaves the whole test, so the match is not compared when nothing was
        // found, and the later rows don't run.
        ASSERT_EQ(r.status, FindStatus::Found);
        EXPECT_EQ(r.match.line, c.line);
        EXPECT_EQ(r.match.column, c.column);
        EXPECT_EQ(r.match.characters, c.characters);
        EXPECT_EQ(r.wrapped, c.wrapped);
    }
}

// The stop flag is already set when the search begins. The pattern is in the very first line, so
// Cancelled shows that the flag wins over a match that was there to find.
TEST(FindText, EmptyPatternAndEmptyViewAndCancel) {
    MemoryTextView view = Lines({"a"});
    EXPECT_EQ(FindText(view, Find("")).status, FindStatus::EmptyPattern);
    MemoryTextView none;
    EXPECT_EQ(FindText(none, Find("a")).status, FindStatus::NotFound);
    const std::atomic<bool> stop{true};
    EXPECT_EQ(FindText(view, Find("a"), &stop).status, FindStatus::Cancelled);
}

// The first match far down a long text, past where the SIMD scan and the progress report step.
TEST(FindText, FarDownAManyLineText) {
    MemoryTextView view;
    for (int i = 0; i < 200000; ++i) view.append("строка без того слова, что ищут"_w);
    view.append("а вот и Искомое"_w);
    int told = 0;
    FindResult r = FindText(view, Find("искомое"), nullptr,
                            [&](std::int64_t, std::int64_t) { ++told; });
    ASSERT_EQ(r.status, FindStatus::Found);
    EXPECT_EQ(r.match.line, 200000);
    // One byte a character here: "а вот и " takes 8, and the capital И is matched by the small
    // one.
    EXPECT_EQ(r.match.byte, 8u);
    // Only that progress was reported at all; how often is left open.
    EXPECT_GT(told, 0);
}

void Dump(HexRows& h, const std::string& bytes) {
    h.StartDump(kTableOf<Identity>);
    h.DumpBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(FindBytes, ForwardBackwardAndWrap) {
    // Each replace puts two bytes in place of two, so the length and the second position stay as
    // written.
    std::string bytes(100000, 'a');
    bytes.replace(10, 2, "\xD0\x9F");
    bytes.replace(70000, 2, "\xD0\x9F");
    HexRows h;
    Dump(h, bytes);
    struct Row {
        const char* what;
        std::int64_t from;
        bool backward;
        std::int64_t at;
        bool wrapped;
    } rows[] = {
        {"from the start", 0, false, 10, false},
        {"the next one", 11, false, 70000, false},
        {"wraps to the first", 70001, false, 10, true},
        {"backward", 70000, true, 10, false},
        {"backward wraps to the last", 10, true, 70000, true},
    };
    // Backward looks strictly before the place: from 70000 the pair at 70000 itself is passed over
    // for the one at 10, and from 10 nothing is left before it, so the search wraps.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ByteFindResult got = FindBytes(h, {"\xD0\x9F", r.from, r.backward});
        ASSERT_EQ(got.status, FindStatus::Found);
        EXPECT_EQ(got.position, r.at);
        EXPECT_EQ(got.wrapped, r.wrapped);
    }
    // Shares its first byte with the pairs in the dump, so matching that byte alone is not enough.
    EXPECT_EQ(FindBytes(h, {"\xD0\xA0", 0, false}).status, FindStatus::NotFound);
    EXPECT_EQ(FindBytes(h, {"", 0, false}).status, FindStatus::EmptyPattern);
    HexRows shortDump;
    Dump(shortDump, "ab");
    // The pattern is longer than the whole dump.
    EXPECT_EQ(FindBytes(shortDump, {"abc", 0, false}).status, FindStatus::NotFound);
}

TEST(ParseHexBytes, Forms) {
    EXPECT_EQ(ParseHexBytes("D0 9F"), std::string("\xD0\x9F"));
    EXPECT_EQ(ParseHexBytes("d09f"), std::string("\xD0\x9F"));
    EXPECT_EQ(ParseHexBytes("0xD0, 0x9F"), std::string("\xD0\x9F"));
    // A zero byte is a value like the others. The expected string is built by length, since the
    // literal "\0" would convert to an empty one.
    EXPECT_EQ(ParseHexBytes("00"), std::string(1, '\0'));
    // An even number of digits is not enough: "D 09F" has four, but the space splits a pair.
    for (const char* bad : {"", "D", "D0 9", "DG", "привет", "D 09F"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseHexBytes(bad).has_value());
    }
}

}  // namespace
}  // namespace engine
