/*
 * Checks the engine's reads and writes in its character codes against glibc's iconv, and against
 * cases written by hand for ill-formed UTF-8 and UTF-16. The engine holds text as Windows-1251
 * bytes, so an expected value goes from the code through UCS-4 to a Windows-1251 byte, or to "?"
 * when there is none. ReadBytes and WriteLines run ReadDocument and WriteDocument on files in
 * memory, with a new session for each call, so no state passes from one test to the next. Tests
 * that follow losses build a LossReport beside the expected text and compare counts and places.
 * The last tests check the table of codes itself: names, conversion tables, default output names
 * and which bytes a write may lose.
 */
#include "codes.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "code_lists.h"
#include "document.h"
#include "iconv_check.h"
#include "memory_files.h"
#include "memory_session.h"
#include "write_command.h"

namespace engine {
namespace {

using namespace std::string_literals;
using testing::MemorySession;
using testing::W;
using testing::CodeParamName;
using testing::OneByteIconvCodes;
using testing::UnicodeCode;

using testing::Byte;
using testing::Hex;

// The first offset where two byte strings differ, so that a failure over 256 bytes stays short.
void ExpectSameBytes(std::string_view got, std::string_view want) {
    // Ends as the length of the common prefix, which is the shorter size when one string begins
    // with the other.
    std::size_t k = 0;
    while (k < got.size() && k < want.size() && got[k] == want[k]) ++k;
    // Both ends must be reached: "ab" against "abc" stops at k = 2 and still fails.
    if (k == got.size() && k == want.size()) return;
    // substr accepts an offset equal to the size and gives an empty string, so a string that ends
    // early prints as [] and does not throw.
    ADD_FAILURE() << "first difference at offset " << k << ": got [" << Hex(got.substr(k, 8))
                  << "] want [" << Hex(want.substr(k, 8)) << "] (sizes " << got.size() << ", "
                  << want.size() << ")";
}

using testing::Iconv;

// The big-endian form that the name "UCS-4BE" asks of iconv: U+0416 becomes 00 00 04 16.
std::string Ucs4(char32_t cp) {
    // The braces build the string from four chars, so its leading zero bytes are kept; a C string
    // would end at the first of them.
    return {static_cast<char>(cp >> 24), static_cast<char>(cp >> 16), static_cast<char>(cp >> 8),
            static_cast<char>(cp)};
}

// The inverse of Ucs4 for a run of characters; one to three bytes left over at the end are
// dropped.
std::u32string FromUcs4(std::string_view bytes) {
    std::u32string out;
    for (std::size_t k = 0; k + 4 <= bytes.size(); k += 4) {
        char32_t cp = 0;
        // Each byte goes through uint8_t before it is joined: where char is signed, 0x98 would
        // otherwise widen to 0xFFFFFF98 and overwrite the bytes already gathered.
        for (std::size_t j = 0; j < 4; ++j)
            cp = (cp << 8) | static_cast<std::uint8_t>(bytes[k + j]);
        out += cp;
    }
    return out;
}

// glibc's Windows-1251 leaves 0x98 free; ours gives it U+0098, as the WHATWG table does.
constexpr char32_t kFree1251 = 0x98;

// The Windows-1251 byte of a character; nullopt when that code lacks it.
std::optional<std::uint8_t> WinByteOf(char32_t cp) {
    // Answered before iconv is asked, since glibc has no CP1251 byte for this character and the
    // result would be nullopt.
    if (cp == kFree1251) return 0x98;
    auto w = Iconv("UCS-4BE", "CP1251", Ucs4(cp));
    if (!w || w->size() != 1) return std::nullopt;
    return static_cast<std::uint8_t>((*w)[0]);
}

// The inverse of WinByteOf, for b from 0 to 255. A byte that glibc cannot convert fails the test
// and gives 0, because EXPECT_TRUE does not leave the function.
char32_t CharOfWinByte(int b) {
    if (b == 0x98) return kFree1251;
    auto ucs4 = Iconv("CP1251", "UCS-4BE", Byte(b));
    EXPECT_TRUE(ucs4 && ucs4->size() == 4) << "byte " << Hex(Byte(b));
    return ucs4 ? FromUcs4(*ucs4).at(0) : 0;
}

// What a read of well-formed input must give, by glibc: its characters (a byte-order mark
// already taken off) as Windows-1251 lines, "?" for each character that code lacks.
struct Expected {
    // Without their line ends.
    std::vector<std::string> lines;
    std::int64_t noEquivalent = 0;
};

// The caller must take the byte-order mark off first: one left in `bytes` would be decoded as
// U+FEFF and counted as a character that Windows-1251 lacks. Refused input fails the test and
// gives an empty result.
Expected ReadByIconv(const char* code, const std::string& bytes) {
    Expected e;
    auto ucs4 = Iconv(code, "UCS-4BE", bytes);
    EXPECT_TRUE(ucs4) << "glibc refuses the input in " << code;
    if (!ucs4) return e;
    std::string line;
    for (char32_t cp : FromUcs4(*ucs4)) {
        // Dropped wherever it stands, not just before a line feed.
        if (cp == '\r') continue;
        if (cp == '\n') {
            e.lines.push_back(line);
            line.clear();
            continue;
        }
        auto w = WinByteOf(cp);
        // Adds one when there is no byte, the same case in which the next line puts "?".
        e.noEquivalent += !w;
        line += static_cast<char>(w.value_or('?'));
    }
    // Text after the last line feed is a line too, but a final line feed opens no empty one:
    // "ab\r\ncd\n" and "ab\r\ncd" both give two lines.
    if (!line.empty()) e.lines.push_back(line);
    return e;
}

// One read of `bytes` in `code` from a file held in memory.
struct Read {
    ReadResult result;
    std::vector<std::string> lines;
    std::string hexChars;  // the hex view's character column, one per byte dumped
};

// Copies what the tests look at out of the session, which ends with this call. `fastPath` picks
// between the two read loops, which must give the same result.
Read ReadBytes(const std::string& bytes, Code code, bool fastPath = true) {
    MemoryFileSystem files;
    files.add("in", bytes);
    MemorySession m(files);
    Read r;
    r.result = ReadDocument(m.s, {.path = "in", .code = code, .fastPath = fastPath});
    r.lines = m.lines();
    for (std::int64_t i = 0; i < m.hex.data.rowCount(); ++i) {
        std::string row = m.hex.data.row(i);
        // The character column is the tail of the row, one character per byte, so a last row of 5
        // bytes gives its last 5 characters whatever the layout before them.
        r.hexChars += row.substr(row.size() - m.hex.data.rowBytes(i));
    }
    return r;
}

// The bytes WriteDocument puts for `lines` in `code`.
std::string WriteLines(const std::vector<std::string>& lines, Code code, LineEnds ends,
                       WriteResult* result = nullptr, bool byteOrderMark = false) {
    MemoryFileSystem files;
    MemorySession m(files);
    for (const auto& l : lines) m.text.append(l);
    WriteResult r = WriteDocument(
        m.s, {.path = "out", .code = code, .lineEnds = ends, .byteOrderMark = byteOrderMark});
    // A failed write does not stop the helper: it goes on to return what was written, or an empty
    // string when there is no file, and the caller's comparison then fails as well.
    EXPECT_EQ(r.status, WriteStatus::Written);
    if (result) *result = r;
    const std::string* written = files.find("out");
    return written ? *written : std::string();
}

// Compares two reports by count and by place. A size mismatch in `first` returns from this helper
// before the loop can index past the shorter list; the calling test goes on.
void ExpectLosses(const LossReport& got, const LossReport& want) {
    // These two kinds are compared by name; a difference in another kind, such as Undefined or
    // BoxDrawing, shows through the total or the recorded places.
    EXPECT_EQ(got.count(LossKind::NoEquivalent), want.count(LossKind::NoEquivalent));
    EXPECT_EQ(got.count(LossKind::IllFormed), want.count(LossKind::IllFormed));
    EXPECT_EQ(got.total(), want.total());
    ASSERT_EQ(got.first.size(), want.first.size());
    for (std::size_t k = 0; k < got.first.size(); ++k) {
        SCOPED_TRACE("loss place " + std::to_string(k));
        EXPECT_EQ(got.first[k].line, want.first[k].line);
        EXPECT_EQ(got.first[k].column, want.first[k].column);
        EXPECT_EQ(static_cast<std::uint32_t>(got.first[k].character),
                  static_cast<std::uint32_t>(want.first[k].character));
        EXPECT_EQ(got.first[k].kind, want.first[k].kind);
    }
}

// ---------------------------------------------------------------------------------------------
// The one-byte codes defined by their Unicode characters, byte for byte against glibc.

class OneByteCode : public ::testing::TestWithParam<UnicodeCode> {};

// Two checks in one pass: the read table is compared byte by byte, while the same 256 bytes are
// gathered into a file whose lines and losses are then expected of a whole read.
TEST_P(OneByteCode, ReadsEveryByteAsIconv) {
    const CodeInfo& info = CodeOf(GetParam().code);
    std::string file;
    std::vector<std::string> lines(1);
    LossReport losses;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + Hex(Byte(b)));
        auto ucs4 = Iconv(GetParam().iconvName, "UCS-4BE", Byte(b));
        // A byte glibc leaves undefined is one a Windows code leaves free: "?", told so.
        const bool free = !(ucs4 && ucs4->size() == 4);
        if (free) {
            // The code's own character table must agree that the byte is free, so a conversion
            // that fails for another reason is not taken for a free byte.
            ASSERT_TRUE(FreeWindowsByte(*info.unicode, b)) << "glibc leaves it undefined";
        }
        // A free byte has no character, so the loss report is expected to name the byte's own
        // value instead.
        const char32_t cp = free ? static_cast<char32_t>(b) : FromUcs4(*ucs4)[0];
        const auto w = free ? std::nullopt : WinByteOf(cp);
        const std::uint8_t want = w.value_or('?');
        EXPECT_EQ(Hex(Byte(info.readTable->bytes[b])), Hex(Byte(want)));
        EXPECT_EQ(info.readTable->lost[b], !w);

        file += static_cast<char>(b);
        // Line ends pass the table checks above and go into the file, but leave no byte in the
        // expected lines.
        if (b == '\n') {
            lines.emplace_back();
            continue;
        }
        if (b == '\r') continue;
        // Box drawing, which KOI-8's variants hold, is told as such.
        if (!w)
            losses.note(free               ? LossKind::Undefined
                        : IsBoxDrawing(cp) ? LossKind::BoxDrawing
                                           : LossKind::NoEquivalent,
                        static_cast<std::int64_t>(lines.size()),
                        static_cast<std::int64_t>(lines.back().size()) + 1, cp);
        // Appended after the loss is noted, because the column is the length of the line before
        // this character plus one.
        lines.back() += static_cast<char>(want);
    }
    // The same file goes through both loops, so a fault in one of them cannot hide behind the
    // other.
    for (bool fastPath : {true, false}) {
        SCOPED_TRACE(fastPath ? "block loop" : "byte loop");
        Read r = ReadBytes(file, GetParam().code, fastPath);
        EXPECT_EQ(r.result.status, ReadStatus::Completed);
        ASSERT_EQ(r.lines.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) ExpectSameBytes(r.lines[i], lines[i]);
        ExpectLosses(r.result.losses, losses);
    }
}

// Takes the 256 Windows-1251 bytes to their characters and asks glibc for each in the target code,
// then checks the write table and a whole write against the answers.
TEST_P(OneByteCode, WritesEveryByteAsIconv) {
    const CodeInfo& info = CodeOf(GetParam().code);
    ASSERT_TRUE(info.writable() && info.writeTable);
    std::string line, want;
    LossReport losses;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + Hex(Byte(b)));
        const char32_t cp = CharOfWinByte(b);
        auto out = Iconv("UCS-4BE", GetParam().iconvName, Ucs4(cp));
        // With no byte from glibc the table must hold "?", and the lost flag checked below must be
        // set.
        const std::uint8_t expected = out && out->size() == 1 ? (*out)[0] : '?';
        EXPECT_EQ(Hex(Byte(info.writeTable->bytes[b])), Hex(Byte(expected)));
        EXPECT_EQ(info.writeTable->lost[b], !out);
        // The bytes 0x0D and 0x0A go into the line like the others: the text is appended to the
        // document as one line, so they must come out as data and not split it.
        line += static_cast<char>(b);
        want += static_cast<char>(expected);
        if (!out) losses.note(LossKind::NoEquivalent, 1, b + 1, cp);
    }
    WriteResult result;
    ExpectSameBytes(WriteLines({line}, GetParam().code, LineEnds::Unix, &result), want + "\n");
    ExpectLosses(result.losses, losses);
}

INSTANTIATE_TEST_SUITE_P(Iconv, OneByteCode, ::testing::ValuesIn(OneByteIconvCodes(true)),
                         CodeParamName);

// ---------------------------------------------------------------------------------------------
// UTF-8 and UTF-16 reads: every ill-formed byte is one "?" (cut at the maximal subpart), every
// character that Windows-1251 lacks one "?", the first place told.

struct DecodeCase {
    const char* name;
    std::string input;
    std::vector<std::string> lines;  // Windows-1251
    // illFormed counts bytes, not sequences: E2 82 at the end of the input counts as 2.
    std::int64_t noEquivalent = 0, illFormed = 0;
    // Line and column count from 1. For an ill-formed sequence the character is the value of its
    // first byte, such as 0xE2; otherwise it is the decoded character.
    LossPlace first{};  // where a loss is expected: the first one
    bool wellFormed = false;
};

constexpr auto kNoEq = LossKind::NoEquivalent;
constexpr auto kBad = LossKind::IllFormed;

// Checks a read against the case's own numbers and then, for well-formed input, checks those
// numbers against glibc, so that a mistake in the case shows too.
void ExpectDecoded(Code code, const DecodeCase& c) {
    SCOPED_TRACE(std::string(c.name) + ": " + Hex(c.input));
    Read r = ReadBytes(c.input, code);
    EXPECT_EQ(r.result.status, ReadStatus::Completed);
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.result.losses.count(kNoEq), c.noEquivalent);
    EXPECT_EQ(r.result.losses.count(kBad), c.illFormed);
    // The size of the whole input, with the byte-order mark and carriage returns that leave
    // nothing in the lines.
    EXPECT_EQ(r.result.fileBytes, static_cast<std::int64_t>(c.input.size()));
    // When a loss is expected but none was recorded, the count checks above have already failed;
    // the test for empty keeps front() from being called on an empty list.
    if (c.noEquivalent + c.illFormed > 0 && !r.result.losses.first.empty()) {
        const LossPlace& got = r.result.losses.first.front();
        EXPECT_EQ(got.line, c.first.line);
        EXPECT_EQ(got.column, c.first.column);
        EXPECT_EQ(static_cast<std::uint32_t>(got.character),
                  static_cast<std::uint32_t>(c.first.character));
        EXPECT_EQ(got.kind, c.first.kind);
    }
    // Ill-formed input stops here, since ReadByIconv fails the test when glibc refuses its input.
    if (!c.wellFormed) return;
    // glibc decodes the same characters; the byte-order mark that the read skips goes first.
    std::string body = c.input;
    const char* iconvName = "UTF-8";
    // Takes off one mark at most: a second one is a character, U+FEFF, which both sides must count
    // as lacking in Windows-1251.
    if (code == Code::Utf8 && body.starts_with("\xEF\xBB\xBF")) body.erase(0, 3);
    if (code == Code::Utf16) {
        // Naming the byte order leaves glibc no mark to look for. The two bytes are erased without
        // a test, so a well-formed UTF-16 case must begin with a mark.
        iconvName = body.starts_with("\xFF\xFE") ? "UTF-16LE" : "UTF-16BE";
        body.erase(0, 2);
    }
    Expected e = ReadByIconv(iconvName, body);
    EXPECT_EQ(e.lines, c.lines);
    EXPECT_EQ(e.noEquivalent, c.noEquivalent);
}

TEST(Utf8Read, SequencesAgainstTheRules) {
    // Some literals are joined from two parts because a hex escape takes in every hex digit after
    // it: "\x82a" would be one escape, not the byte 0x82 and the letter "a".
    const DecodeCase cases[] = {
        {"ASCII and CR LF", "ab\r\ncd\n", {"ab", "cd"}, 0, 0, {}, true},
        {"two-byte letters", "Привет, мир\n", {W("Привет, мир"_w)}, 0, 0, {}, true},
        {"three-byte in Windows-1251", "№ € … ‰", {W("№ € … ‰"_w)}, 0, 0, {}, true},
        {"U+0098", "\xC2\x98", {"\x98"}, 0, 0, {}, true},
        {"Ё and ё are kept", "Ёё", {W("Ёё"_w)}, 0, 0, {}, true},
        {"three-byte lacking", "a∞b", {"a?b"}, 1, 0, {1, 2, 0x221E, kNoEq}, true},
        {"four-byte", "a\xF0\x9F\x98\x80", {"a?"}, 1, 0, {1, 2, 0x1F600, kNoEq}, true},
        {"lacking on line 2", "x\ny\xE2\x88\x9E", {"x", "y?"}, 1, 0, {2, 2, 0x221E, kNoEq}, true},
        {"overlong two-byte C0", "\xC0\x80", {"??"}, 0, 2, {1, 1, 0xC0, kBad}},
        {"overlong two-byte C1", "\xC1\xBF", {"??"}, 0, 2, {1, 1, 0xC1, kBad}},
        {"overlong three-byte", "\xE0\x80\x80", {"???"}, 0, 3, {1, 1, 0xE0, kBad}},
        {"E0 80 is two", "\xE0\x80", {"??"}, 0, 2, {1, 1, 0xE0, kBad}},
        {"overlong four-byte", "\xF0\x80\x80\x80", {"????"}, 0, 4, {1, 1, 0xF0, kBad}},
        {"surrogate D800", "\xED\xA0\x80", {"???"}, 0, 3, {1, 1, 0xED, kBad}},
        {"surrogate DFFF", "a\xED\xBF\xBF", {"a???"}, 0, 3, {1, 2, 0xED, kBad}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {"????"}, 0, 4, {1, 1, 0xF4, kBad}},
        {"F5 lead", "\xF5\x80\x80\x80", {"????"}, 0, 4, {1, 1, 0xF5, kBad}},
        {"FE and FF", "\xFE\xFF", {"??"}, 0, 2, {1, 1, 0xFE, kBad}},
        {"cut by the end, two of three", "a\xE2\x82", {"a??"}, 0, 2, {1, 2, 0xE2, kBad}},
        {"cut by the end, three of four", "a\xF0\x9F\x98", {"a???"}, 0, 3, {1, 2, 0xF0, kBad}},
        {"cut by a letter", "\xE2\x82"s + "a", {"??a"}, 0, 2, {1, 1, 0xE2, kBad}},
        {"cut by a line end", "\xD0\nb", {"?", "b"}, 0, 1, {1, 1, 0xD0, kBad}},
        {"cut by another lead", "\xD0\xD0\x96", {W("?Ж"_w)}, 0, 1, {1, 1, 0xD0, kBad}},
        {"stray continuation bytes", "a\x80\xBF"s + "b", {"a??b"}, 0, 2, {1, 2, 0x80, kBad}},
        {"byte-order mark at the start", "\xEF\xBB\xBF"s + "ab\ncd", {"ab", "cd"}, 0, 0, {}, true},
        {"byte-order mark alone", "\xEF\xBB\xBF", {}, 0, 0, {}, true},
        {"byte-order mark in the middle",
         "a\xEF\xBB\xBF"s + "b",
         {"a?b"},
         1,
         0,
         {1, 2, 0xFEFF, kNoEq},
         true},
        {"a second byte-order mark",
         "\xEF\xBB\xBF\xEF\xBB\xBFx",
         {"?x"},
         1,
         0,
         {1, 1, 0xFEFF, kNoEq},
         true},
        {"both kinds", "\xFF\xE2\x88\x9E", {"??"}, 1, 1, {1, 1, 0xFF, kBad}},
    };
    for (const auto& c : cases) ExpectDecoded(Code::Utf8, c);
}

TEST(Utf16Read, SequencesAgainstTheRules) {
    // The byte-order marks of the two orders.
    const std::string le = "\xFF\xFE"s, be = "\xFE\xFF"s;
    // The s suffix keeps the zero bytes, at which a plain literal would end. The pair 3D D8 00 DE
    // is D83D DE00 in little-endian order: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one loss. A
    // lone surrogate is two ill-formed bytes and so two "?", and the odd last byte is one.
    const DecodeCase cases[] = {
        {"little-endian, CR LF", le + "a\0\r\0\n\0\x31\x04"s, {"a", W("б"_w)}, 0, 0, {}, true},
        {"big-endian, CR LF", be + "\0a\0\r\0\n\x04\x31"s, {"a", W("б"_w)}, 0, 0, {}, true},
        {"three lines", le + "a\0\n\0\n\0b\0"s, {"a", "", "b"}, 0, 0, {}, true},
        {"U+0098 and Ё", le + "\x98\0\x01\x04"s, {"\x98"s + W("Ё"_w)}, 0, 0, {}, true},
        {"surrogate pair",
         le + "\x3D\xD8\x00\xDE"s + "a\0"s,
         {"?a"},
         1,
         0,
         {1, 1, 0x1F600, kNoEq},
         true},
        {"surrogate pair, big-endian",
         be + "\xD8\x3D\xDE\x00"s,
         {"?"},
         1,
         0,
         {1, 1, 0x1F600, kNoEq},
         true},
        {"lacking in the BMP", le + "a\0\x1E\x22"s, {"a?"}, 1, 0, {1, 2, 0x221E, kNoEq}, true},
        {"lone high surrogate", le + "\x3D\xD8"s + "a\0"s, {"??a"}, 0, 2, {1, 1, 0x3D, kBad}},
        {"lone high surrogate at the end", le + "a\0\x3D\xD8"s, {"a??"}, 0, 2, {1, 2, 0x3D, kBad}},
        {"lone low surrogate", le + "\x01\xDE"s + "a\0"s, {"??a"}, 0, 2, {1, 1, 0x01, kBad}},
        {"high, then a pair", le + "\x3D\xD8\x3D\xD8\x00\xDE"s, {"???"}, 1, 2, {1, 1, 0x3D, kBad}},
        {"odd length", le + "a\0b"s, {"a?"}, 0, 1, {1, 2, 'b', kBad}},
        {"a second byte-order mark",
         le + "\xFF\xFE"s + "a\0"s,
         {"?a"},
         1,
         0,
         {1, 1, 0xFEFF, kNoEq},
         true},
        {"byte-order mark alone", le, {}, 0, 0, {}, true},
    };
    for (const auto& c : cases) ExpectDecoded(Code::Utf16, c);
}

TEST(Utf16Read, WithoutAByteOrderMarkTouchesNothing) {
    // Well-formed text with no mark, a file too short to hold one, and two openings that repeat a
    // byte of a mark without being one.
    const std::string inputs[] = {"a\0b\0"s, "\xFF"s, "\xFE\xFE"s + "a\0"s, "\xFF\xFF"s};
    for (const auto& input : inputs) {
        SCOPED_TRACE(Hex(input));
        MemoryFileSystem files;
        files.add("old", "old line\n");
        files.add("in", input);
        MemorySession m(files);
        // An earlier document fills the session first, so that a refused read which cleared or
        // replaced anything would show against the copies taken below.
        ASSERT_EQ(ReadDocument(m.s, {.path = "old"}).status, ReadStatus::Completed);
        const auto hexBefore = m.hexRows();
        const auto helpBefore = m.help.lines;
        const std::string hintBefore = m.text.hint();

        ReadResult r = ReadDocument(m.s, {.path = "in", .code = Code::Utf16});
        EXPECT_EQ(r.status, ReadStatus::NoByteOrderMark);
        EXPECT_FALSE(r.opened());
        EXPECT_EQ(m.lines(), std::vector<std::string>{"old line"});
        EXPECT_EQ(m.hexRows(), hexBefore);
        EXPECT_EQ(m.help.lines, helpBefore);
        EXPECT_EQ(m.text.hint(), hintBefore);
    }
}

// A sequence across the end of the first block continues in the next one.
TEST(Utf8Read, SequenceAcrossTheBlockBoundary) {
    struct Case {
        const char* name;
        std::string sequence;
        std::size_t before;  // of its bytes in the first block
        std::string text;    // what it reads as (Windows-1251)
        // What the hex view shows for the bytes of the sequence, one character per byte.
        std::string hexChars;
        std::int64_t noEquivalent, illFormed;
    };
    // In the last case the first block ends in what may still become a character, and the "a" that
    // opens the next block makes both held bytes ill-formed.
    const Case cases[] = {
        {"two-byte letter", "\xD0\x96", 1, W("Ж"_w), W("Ж."_w), 0, 0},
        {"three-byte, one before", "\xE2\x82\xAC", 1, W("€"_w), W("€.."_w), 0, 0},
        {"three-byte, two before", "\xE2\x82\xAC", 2, W("€"_w), W("€.."_w), 0, 0},
        {"four-byte, three before", "\xF0\x9F\x98\x80", 3, "?", "?...", 1, 0},
        {"cut by a letter after the boundary", "\xE2\x82"s + "a", 2, "??a", "??a", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines of 100 bytes, then the last line's start, up to where the sequence begins.
        const std::size_t start = static_cast<std::size_t>(kBlockSize) - c.before;
        std::string file;
        while (file.size() + 100 <= start) file += std::string(99, 'a') + "\n";
        // Under 100, since the loop stops once another whole line would pass `start`.
        const std::size_t pad = start - file.size();
        // The file holds just whole lines of 100 bytes at this point, so the division is exact;
        // the one added is the line with the sequence.
        const std::int64_t lineCount = static_cast<std::int64_t>(file.size() / 100) + 1;
        file += std::string(pad, 'b') + c.sequence + "\n";

        Read r = ReadBytes(file, Code::Utf8);
        EXPECT_EQ(r.result.status, ReadStatus::Completed);
        ASSERT_EQ(static_cast<std::int64_t>(r.lines.size()), lineCount);
        EXPECT_EQ(r.lines.back(), std::string(pad, 'b') + c.text);
        EXPECT_EQ(r.lines[0], std::string(99, 'a'));
        EXPECT_EQ(r.result.losses.count(kNoEq), c.noEquivalent);
        EXPECT_EQ(r.result.losses.count(kBad), c.illFormed);
        if (!r.result.losses.empty()) {
            EXPECT_EQ(r.result.losses.first[0].line, lineCount);
            EXPECT_EQ(r.result.losses.first[0].column, static_cast<std::int64_t>(pad) + 1);
        }
        // One character for each byte of the file, line ends included, so file offsets index this
        // string directly in the check below.
        ASSERT_EQ(r.hexChars.size(), file.size());
        // The character shown at the first byte depends on bytes of the next block, so the first
        // block's part of the column cannot be settled when that block ends.
        EXPECT_EQ(r.hexChars.substr(start, c.sequence.size()), c.hexChars);
    }
}

// A character stands at its first byte, "." at the bytes that continue it, "?" at ill-formed
// bytes; line ends show as themselves.
TEST(MultiByteRead, HexCharacterColumn) {
    struct Case {
        Code code;
        std::string input;
        std::string chars;
    };
    // The marks read as continuing bytes: three dots in UTF-8, two in UTF-16. In the first case
    // the eight bytes 61 D0 96 E2 82 AC 80 0A give eight characters: the letter, Ж and a dot, €
    // and two dots, "?" and the line end.
    const Case cases[] = {
        {Code::Utf8, "a\xD0\x96\xE2\x82\xAC\x80\n", W("aЖ.€..?"_w) + "\n"},
        {Code::Utf8, "\xEF\xBB\xBF"s + "a\r\n", "...a\r\n"},
        {Code::Utf8, "\xF0\x9F\x98\x80\xE2\x88\x9E", "?...?.."},
        {Code::Utf8, "\xE2\x82"s + "a\xE2\x82", "??a??"},
        {Code::Utf8, "\xC2\x98.", "\x98.."},
        {Code::Utf16, "\xFF\xFE"s + "a\0\x16\x04\r\0\n\0"s, W("..a.Ж.\r.\n."_w)},
        {Code::Utf16, "\xFE\xFF\0a\x04\x16"s, W("..a.Ж."_w)},
        {Code::Utf16, "\xFF\xFE\x3D\xD8\x00\xDE"s, "..?..."},
        {Code::Utf16, "\xFF\xFE\x3D\xD8"s + "a\0"s, "..??a."},
        {Code::Utf16, "\xFF\xFE\x01\xDE"s + "a\0"s, "..??a."},
        {Code::Utf16, "\xFF\xFE"s + "a\0b"s, "..a.?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CodeOf(c.code).name) + ": " + Hex(c.input));
        EXPECT_EQ(Hex(ReadBytes(c.input, c.code).hexChars), Hex(c.chars));
    }
}

// ---------------------------------------------------------------------------------------------
// Writes.

// Every writable code but the transliteration, which does not come back (Ъ and Ь are both ').
std::vector<Code> RoundTripCodes() {
    std::vector<Code> out;
    for (const CodeInfo& c : AllCodes())
        if (c.writable() && c.decoding != Decoding::Latin) out.push_back(c.id);
    return out;
}

class RoundTrip : public ::testing::TestWithParam<Code> {};

// Windows-1251 -> the code -> Windows-1251 gives back every byte the code can hold. The later
// codes put "?" for a byte they lack; the first codes keep their byte rules (Ё and ё as Е and е,
// signs passed as they are), and the write counts what those rules change.
TEST_P(RoundTrip, EveryByteTheCodeHoldsComesBack) {
    const CodeInfo& info = CodeOf(GetParam());
    std::vector<std::string> lines(2);
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') lines[b < 0x80 ? 0 : 1] += static_cast<char>(b);

    WriteResult written;
    const std::string bytes = WriteLines(lines, info.id, LineEnds::Dos, &written);
    Read back = ReadBytes(bytes, info.id);
    // The write has already put "?" for what such a code lacks, so the file holds nothing that the
    // read could lose.
    if (info.afterSeparator) {
        EXPECT_TRUE(back.result.losses.empty());
    }
    ASSERT_EQ(back.lines.size(), 2u);

    std::int64_t lost = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t k = 0; k < lines[i].size(); ++k) {
            const auto b = static_cast<std::uint8_t>(lines[i][k]);
            SCOPED_TRACE("byte " + Hex(Byte(b)));
            // A code without a one-byte write table counts no byte as changed, so each one must
            // come back as it was, apart from the rule for Ё and ё below.
            const bool changed = info.writeTable && info.writeTable->lost[b];
            // Counted before the DOS exception below skips the byte, since the write's total takes
            // in those bytes too.
            lost += changed;
            std::uint8_t want = changed && info.afterSeparator ? '?' : b;
            if (!info.afterSeparator) want = FlattenYo(want);
            // DOS has no place for Windows punctuation: those bytes become other letters.
            if (info.id == Code::Dos && b >= 0x80 && b < 0xC0 && b != 0xA8 && b != 0xB8) continue;
            EXPECT_EQ(Hex(back.lines[i].substr(k, 1)), Hex(Byte(want)));
        }
    }
    EXPECT_EQ(written.losses.total(), lost);
    // The condition covers both tests before the "?". Where the first codes' rule holds, Ё and ё
    // stand once each in the text, which makes two simplified letters; the other changed bytes
    // must be told as having no equivalent.
    const std::int64_t yo = info.afterSeparator || info.decoding == Decoding::Utf8 ? 0 : 2;
    EXPECT_EQ(written.losses.count(LossKind::Simplified), yo);
    EXPECT_EQ(written.losses.count(kNoEq), lost - yo);
}

INSTANTIATE_TEST_SUITE_P(Table, RoundTrip, ::testing::ValuesIn(RoundTripCodes()),
                         [](const auto& info) { return std::string(CodeOf(info.param).name); });

TEST(Utf8Write, EveryWindowsByteBecomesItsCharacter) {
    std::string line, want;
    for (int b = 0; b < 256; ++b) {
        line += static_cast<char>(b);
        auto utf8 = Iconv("UCS-4BE", "UTF-8", Ucs4(CharOfWinByte(b)));
        ASSERT_TRUE(utf8);
        want += *utf8;
    }
    // Makes sure that the expected text itself holds U+0098, the one character that CharOfWinByte
    // supplies without glibc.
    ASSERT_NE(want.find("\xC2\x98"), std::string::npos);
    WriteResult result;
    // The one "\r\n" added is the line end of the write; the 0x0D and 0x0A inside the line are
    // characters and stay single bytes.
    ExpectSameBytes(WriteLines({line}, Code::Utf8, LineEnds::Dos, &result), want + "\r\n");
    EXPECT_TRUE(result.losses.empty());
}

TEST(Utf8Write, ByteOrderMarkOnceAtTheStartWhenAsked) {
    const std::vector<std::string> lines = {"a", W("б"_w), ""};
    // The empty third line still gets its line end, hence the two line feeds at the end.
    const std::string body = "a\n\xD0\xB1\n\n";
    EXPECT_EQ(Hex(WriteLines(lines, Code::Utf8, LineEnds::Unix)), Hex(body));
    EXPECT_EQ(Hex(WriteLines(lines, Code::Utf8, LineEnds::Unix, nullptr, true)),
              Hex("\xEF\xBB\xBF" + body));
    // Only UTF-8 has one.
    EXPECT_EQ(Hex(WriteLines(lines, Code::Iso88595, LineEnds::Unix, nullptr, true)),
              Hex("a\n\xD1\n\n"));
}

// ---------------------------------------------------------------------------------------------
// The table itself.

TEST(CodeTable, FindsCodesByNameOrAliasInAnyCase) {
    struct Case {
        const char* name;
        std::optional<Code> code;
    };
    // Each row's every name in lower and upper case: EveryNameFindsItsOwnRow.
    const Case cases[] = {
        {"Windows-1251", Code::Windows},
        {"X-Mac-Cyrillic", Code::Mac},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"utf", std::nullopt},
        {"utf-", std::nullopt},
        {"windows-1252", Code::Cp1252},
        {"windows-1250", std::nullopt},
        {"koi8-t", std::nullopt},
        {"cp1251 ", std::nullopt},
        {" cp1251", std::nullopt},
        {"windows-1251 cp1251", std::nullopt},
        {"win,dos", std::nullopt},
        {"iso-8859-", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + "'");
        // A name must match whole. The beginning of a name, a blank on either side or two names in
        // one string find nothing, although the aliases are kept as one string with blanks between
        // them, in which a plain search would find them.
        EXPECT_EQ(FindCode(c.name), c.code);
    }
}

TEST(CodeTable, EveryRowConverts) {
    for (const CodeInfo& c : AllCodes()) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.readTable, nullptr);
        // UTF-16 is written by encoding each character, with no table.
        if (c.writable() && c.decoding != Decoding::Utf16) {
            // Passes when exactly one of the two pointers is set: a code writes either through one
            // byte per character or through several, and a row with both tables or neither fails.
            EXPECT_NE(c.writeTable == nullptr, c.writeMulti == nullptr);
        }
    }
}

// No name or alias is given to two rows, and glibc's name of a code names it too (scripts and
// letters' charsets name codes so).
TEST(CodeTable, EveryNameFindsItsOwnRow) {
    for (const CodeInfo& c : AllCodes()) {
        std::vector<std::string> names = {std::string(c.name)};
        if (!c.iconvName.empty()) names.emplace_back(c.iconvName);
        std::string_view rest = c.aliases;
        while (!rest.empty()) {
            std::size_t blank = rest.find(' ');
            names.emplace_back(rest.substr(0, blank));
            // With no blank left, substr(0, npos) above has taken the last alias and the whole
            // rest is removed, which ends the loop. Otherwise the blank goes too: "ab cd" leaves
            // "cd".
            rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
        }
        // A copy, because the loop changes the name to capitals in place.
        for (std::string name : names) {
            SCOPED_TRACE(name);
            // A name given to two rows can find just one of them, so the check fails when the
            // other row's turn comes.
            EXPECT_EQ(FindCode(name), c.id);
            for (auto& ch : name) ch = static_cast<char>(std::toupper(ch));
            EXPECT_EQ(FindCode(name), c.id);
        }
    }
}

TEST(CodeTable, DefaultOutputNameTakesTheNewSuffixes) {
    struct Case {
        std::string input;
        Code code;
        std::string expected;
    };
    // A known suffix gives way to that of the new code. The match minds case: ".UTF8" is not taken
    // for a suffix, so ".mac" is added after it. Input already named for the target code gives
    // back its own name.
    const Case cases[] = {
        {"/t/a.koi", Code::Utf8, "/t/a.utf8"},         {"/t/a.utf8", Code::Iso88595, "/t/a.iso"},
        {"/t/a.iso", Code::Mac, "/t/a.mac"},           {"/t/a.mac", Code::Windows, "/t/a.win"},
        {"/t/a.utf8", Code::Utf8, "/t/a.utf8"},        {"/t/a.UTF8", Code::Mac, "/t/a.UTF8.mac"},
        {"/t/a.utf16", Code::Utf8, "/t/a.utf8"},  // UTF-16 is written too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(DefaultOutputName(c.input, c.code), c.expected);
    }
}

// Windows-1252 lacks the Russian letters: a write counts each of them, in every line.
TEST(CodeTable, WesternCodeCountsEveryLetterLost) {
    WriteResult result;
    EXPECT_EQ(WriteLines({std::string("Да, oui"_w), "plain"}, Code::Cp1252, LineEnds::Unix,
                         &result),
              "??, oui\nplain\n");
    LossReport want;
    want.note(LossKind::NoEquivalent, 1, 1, U'Д');
    want.note(LossKind::NoEquivalent, 1, 2, U'а');
    ExpectLosses(result.losses, want);
}

// A write looks for lost bytes only among 0x80-0xBF (eight at a time); every write table of
// every code that holds the Russian letters, plain and exact, must lose nothing elsewhere.
// (A Western code, which lacks them, is looked at whole: WesternCodeCountsEveryLetterLost.)
TEST(CodeTable, WritesLoseOnlyBytes80ToBf) {
    for (const CodeInfo& c : AllCodes()) {
        SCOPED_TRACE(std::string(c.name));
        // Passes over a code whose character table lacks я. A code with no such table, a null
        // pointer here, is still checked.
        if (c.unicode && std::find(c.unicode->begin(), c.unicode->end(), U'я') == c.unicode->end())
            continue;
        if (c.writeTable) {
            EXPECT_TRUE(LosesOnly80ToBf(*c.writeTable));
        }
        if (c.writeMulti) {
            EXPECT_TRUE(LosesOnly80ToBf(*c.writeMulti));
        }
        // The true rules' writes, whose line writer looks for losses the same way.
        if (c.trueWrite) {
            EXPECT_TRUE(LosesOnly80ToBf(c.trueWrite->fromWindows));
        }
        if (c.trueLatinWrite) {
            EXPECT_TRUE(LosesOnly80ToBf(*c.trueLatinWrite));
        }
    }
}

}  // namespace
}  // namespace engine
