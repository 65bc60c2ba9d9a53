/*
 * Drives the whole read command over in-memory views: a test writes its bytes to a scratch folder,
 * lets ReadFile set the options and call mnuReadClick, and then compares text lines, hex rows,
 * byte counters, report, notices and window state. Several tests run with the fast loop switched
 * on and then off, since both loops must give the same result. A MemorySession keeps its state
 * from one read to the next, so tests with several reads in one session depend on their order.
 * Snapshot and Take freeze that state, for reads that must change nothing and for comparing the
 * loops.
 */
#include "read_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "memory_session.h"

namespace engine {
namespace {

using namespace std::string_literals;
using testing::MemorySession;
using testing::ScratchDir;
using testing::W;

// The options of one read; the defaults are a plain Windows text with nothing unpacked, numbered
// or cleared. Tests fill it by position or by designated names, so reordering the fields would
// change or break those lists.
struct ReadSetup {
    ReadCode code = ReadCode::Windows;
    Unpacking unpacking = Unpacking::None;
    bool numerate = false;
    bool clearColumns = false;
    ViewMode view = ViewMode::Text;
};

// Writes every option of `setup` into the session before the call, so a read without a setup also
// resets what an earlier read in the same session had switched on. The code is not among them: it
// goes to the command as its argument, and the command moves the check mark.
ReadOutcome ReadFile(MemorySession& m, const std::string& path, const ReadSetup& setup = {},
                     bool fastPath = true) {
    m.state.options.unpacking = setup.unpacking;
    m.state.options.numerate = setup.numerate;
    m.state.options.clearColumns = setup.clearColumns;
    m.state.options.viewMode = setup.view;
    m.state.InputFileName = path;
    return mnuReadClick(m.s, setup.code, fastPath);
}

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// The report line that starts with `label`, or "" when there is none.
std::string ReportLine(const MemorySession& m, std::string_view label) {
    for (const auto& line : m.report())
        if (line.starts_with(label)) return line;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Small byte strings through the whole read: look-ahead, quoted-printable, BESM-6 runs, CR/LF.

struct SmallCase {
    const char* what;
    std::string input;
    ReadCode code;
    Unpacking unpacking;
    std::vector<std::string> lines;
    std::string hexRow;  // the one row of the hex view
    // Bytes that entered the loop, not the file's length: "zh" in Latin is one, since the pair
    // gives one letter, and "=C0" unpacked is one as well.
    std::int64_t bytesRead;
    // Counters worth checking for this input; bytes not listed are covered only by the total in
    // bytesRead. A listed 0 says the byte was consumed without being counted, like the h of "zh".
    std::vector<std::pair<std::uint8_t, std::int64_t>> counts;
    // LF bytes, which the report shows as its line count; a last line without LF adds nothing.
    std::int64_t lineEnds;
};

const ReadCode kLat = ReadCode::Latin;
const Unpacking kNone = Unpacking::None;
const Unpacking kQp = Unpacking::QuotedPrintable;

// Expected rows read from left to right: six hex digits of offset, the bytes with an extra blank
// after the fourth, then the converted text with CR and LF kept as they are. For a Latin pair the
// row holds just the first byte, so "zh" shows 7A beside one letter, and an unpacked "=C1" shows
// C1, the byte before its conversion from KOI-8. Expected letters are cp1251 bytes: in the last
// case DOS F0 becomes A8 and 80 becomes C0.
std::vector<SmallCase> SmallCases() {
    return {
        {"Latin word without line end",
         "Privet",
         kLat,
         kNone,
         {W("Привет"_w)},
         W("000000 :  50 72 69 76  65 74   Привет"_w),
         6,
         {},
         0},
        {"Latin x before the final LF",
         "x\n",
         kLat,
         kNone,
         {W("х"_w)},
         W("000000 :  78 0A   х\n"_w),
         2,
         {{'\n', 1}},
         1},
        {"Latin pair: the h is counted nowhere",
         "zh",
         kLat,
         kNone,
         {W("ж"_w)},
         W("000000 :  7A   ж"_w),
         1,
         {{'z', 1}, {'h', 0}},
         0},
        {"Latin pair then letter",
         "Zhe",
         kLat,
         kNone,
         {W("Же"_w)},
         W("000000 :  5A 65   Же"_w),
         2,
         {},
         0},
        {"Latin Shch: the pair is Sh",
         "Shch",
         kLat,
         kNone,
         {W("Шч"_w)},
         W("000000 :  53 63   Шч"_w),
         2,
         {},
         0},
        {"Latin look-ahead is the last byte",
         "ab",
         kLat,
         kNone,
         {W("аб"_w)},
         W("000000 :  61 62   аб"_w),
         2,
         {{'b', 1}},
         0},
        {"Latin look-ahead LF still ends the line",
         "a\nb",
         kLat,
         kNone,
         {W("а"_w), W("б"_w)},
         W("000000 :  61 0A 62   а\nб"_w),
         3,
         {{'\n', 1}},
         1},
        {"Latin NUL after a letter reaches the line",
         "z\0a"s,
         kLat,
         kNone,
         {W("з\0а"_w)},
         W("000000 :  7A 00 61   з\0а"_w),
         3,
         {{0, 1}, {'a', 1}},
         0},
        {"Latin final I reads alone",
         "Ri",
         kLat,
         kNone,
         {W("Ри"_w)},
         W("000000 :  52 69   Ри"_w),
         2,
         {},
         0},
        {"QP look-ahead is not decoded: z=68",
         "z=68",
         kLat,
         kQp,
         {W("зh"_w)},
         W("000000 :  7A 68   зh"_w),
         2,
         {{'z', 1}, {'h', 1}, {'=', 0}, {'6', 0}, {'8', 0}},
         0},
        {"QP escape counted once",
         "=C0",
         ReadCode::Windows,
         kQp,
         {W("А"_w)},
         W("000000 :  C0   А"_w),
         1,
         {{0xC0, 1}, {'=', 0}, {'C', 0}, {'0', 0}},
         0},
        {"QP escape then KOI-8 conversion",
         "=C1x",
         ReadCode::Koi8,
         kQp,
         {W("аx"_w)},
         W("000000 :  C1 78   аx"_w),
         2,
         {{0xC1, 1}},
         0},
        {"QP lone = at the end gives 0x73",
         "ab=",
         ReadCode::Windows,
         kQp,
         {"abs"},
         "000000 :  61 62 73   abs",
         3,
         {{'s', 1}, {'=', 0}},
         0},
        {"QP lone = swallows the LF and the rest",
         "ab=\nc",
         ReadCode::Windows,
         kQp,
         {"abs"},
         "000000 :  61 62 73   abs",
         3,
         {{'\n', 0}, {'c', 0}},
         0},
        {"QP soft line break between the digits",
         "=4\r\n1x",
         ReadCode::Windows,
         kQp,
         {"Ax"},
         "000000 :  41 78   Ax",
         2,
         {{'\r', 0}, {'A', 1}},
         0},
        {"QP decoded = is not decoded again",
         "=3D=",
         ReadCode::Windows,
         kQp,
         {"=s"},
         "000000 :  3D 73   =s",
         2,
         {{'=', 1}},
         0},
        {"BESM-6 0x85 is six blanks, one in the hex column",
         "A\x85"s + "B",
         ReadCode::Besm6,
         kNone,
         {"A      B"},
         "000000 :  41 85 42   A B",
         3,
         {{0x85, 1}},
         0},
        {"BESM-6 letters and 0x80",
         "\x60\x7F\x80"s,
         ReadCode::Besm6,
         kNone,
         {W("ЮЪ "_w)},
         W("000000 :  60 7F 80   ЮЪ "_w),
         3,
         {},
         0},
        {"CR never reaches a line",
         "a\rb",
         ReadCode::Windows,
         kNone,
         {"ab"},
         "000000 :  61 0D 62   a\rb",
         3,
         {{'\r', 1}},
         0},
        {"CR LF at the end adds no empty line",
         "a\r\n",
         ReadCode::Windows,
         kNone,
         {"a"},
         "000000 :  61 0D 0A   a\r\n",
         3,
         {},
         1},
        {"one LF is one empty line",
         "\n",
         ReadCode::Windows,
         kNone,
         {""},
         "000000 :  0A   \n",
         1,
         {{'\n', 1}},
         1},
        {"KOI-8 C1 in hex digits and as a letter",
         "\xC1\xB3"s,
         ReadCode::Koi8,
         kNone,
         {W("а"_w) + "\xB3"},
         W("000000 :  C1 B3   а"_w) + "\xB3",
         2,
         {},
         0},
        {"DOS F0 is Ё, F2 stays",
         "\xF0\xF2\x80"s,
         ReadCode::Dos,
         kNone,
         {"\xA8\xF2\xC0"s},
         "000000 :  F0 F2 80   \xA8\xF2\xC0"s,
         3,
         {},
         0},
    };
}

// Each input goes through both loops, with a new session every time so that counters and views
// start empty; the same file name is simply written over.
TEST(ReadCommand, SmallInputsThroughTheWholeRead) {
    ScratchDir dir;
    for (const auto& c : SmallCases()) {
        SCOPED_TRACE(c.what);
        for (bool fast : {true, false}) {
            SCOPED_TRACE(fast ? "fast loop" : "general loop");
            MemorySession m;
            std::string path = dir.write("in.txt", c.input);
            ReadFile(m, path, {c.code, c.unpacking}, fast);
            EXPECT_EQ(m.lines(), c.lines);
            EXPECT_EQ(m.hexRows(), std::vector<std::string>{c.hexRow});
            EXPECT_EQ(m.bytesCounted(), c.bytesRead);
            for (auto [byte, count] : c.counts)
                EXPECT_EQ(m.state.ByteCounts[byte], count) << "byte " << int(byte);
            EXPECT_EQ(ReportLine(m, "Строк : "_w), W("Строк : "_w) + std::to_string(c.lineEnds));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Long lines, numbering and the column clearing.

TEST(ReadCommand, LongLineIsCutInto251ByteLinesWithTheirOwnNumbers) {
    ScratchDir dir;
    // 600 letters give 251 + 251 + 98. The first two pieces are cut and carry ">" after the
    // number; the third is ended by the LF and carries ":".
    std::string path = dir.write("long.txt", Repeat('x', 600) + "\nabc\n");
    MemorySession m;
    ReadFile(m, path, {.numerate = true});
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"000001 > " + Repeat('x', 251),
                                                   "000002 > " + Repeat('x', 251),
                                                   "000003 : " + Repeat('x', 98), "000004 : abc"}));
    EXPECT_EQ(m.state.MaxLineLength, 251);
    EXPECT_EQ(ReportLine(m, "Строк : "_w), W("Строк : 2"_w));
    EXPECT_TRUE(m.state.NumberLines);

    // Without numbering the cuts fall in the same places: the 251 is counted on the text alone,
    // whatever prefix is put before it.
    MemorySession plain;
    ReadFile(plain, path);
    ASSERT_EQ(plain.text.count(), 4);
    EXPECT_EQ(plain.text.line(0).size(), 251u);
    EXPECT_EQ(plain.text.line(1).size(), 251u);
    EXPECT_EQ(plain.text.line(2).size(), 98u);
    EXPECT_FALSE(plain.state.NumberLines);
}

// A blank run is added whole and the length is looked at afterwards, so a line may pass 251. The
// run bytes in these tests fit b - 0x7F blanks: 0x80 gives 1, 0x85 gives 6 and 0xFF gives 128,
// hence 250 + 128 = 378. Reaching 251 exactly already cuts (245 + 6), which is why the B there
// starts a line of its own; 250 (244 + 6) does not, and the LF ends that same line.
TEST(ReadCommand, BesmBlankRunCanCarryALinePast251Bytes) {
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::size_t> lengths;
        std::string prefixOfFirst;
    };
    const Case cases[] = {
        {"0xFF after 250 bytes: one line of 378, then the LF's empty line",
         Repeat('A', 250) + "\xFF" + "\n",
         {378, 0},
         "000001 > "},
        {"0x85 after 250 bytes: 256, then the rest",
         Repeat('A', 250) + "\x85" + "B\n",
         {256, 1},
         "000001 > "},
        {"0x85 after 245 bytes: exactly 251",
         Repeat('A', 245) + "\x85" + "B\n",
         {251, 1},
         "000001 > "},
        {"0x85 after 244 bytes: 250 stays", Repeat('A', 244) + "\x85" + "\n", {250}, "000001 : "},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool fast : {true, false}) {
            MemorySession m;
            ReadFile(m, dir.write("besm.txt", c.input), {.code = ReadCode::Besm6, .numerate = true},
                     fast);
            ASSERT_EQ(static_cast<std::size_t>(m.text.count()), c.lengths.size());
            // The 9 is the length of a prefix such as "000001 > ", which is part of the stored
            // line.
            for (std::size_t i = 0; i < c.lengths.size(); ++i)
                EXPECT_EQ(m.text.line(i).size(), 9 + c.lengths[i]);
            EXPECT_EQ(m.text.line(0).substr(0, 9), c.prefixOfFirst);
            EXPECT_EQ(m.state.MaxLineLength, static_cast<std::int64_t>(c.lengths[0]));
        }
    }
}

// The line is cut to 72 bytes first, and blanks and control bytes are then taken off its end, not
// the other way round: in the tab case 60 letters, a tab and eleven blanks make 72, so the "zz"
// behind them is gone and the rest trims down to the letters.
TEST(ReadCommand, ClearColumnsKeeps72BytesLessTrailingBlanksAndControls) {
    struct Case {
        const char* what;
        std::string line;
        std::string kept;
    };
    // In the last case Я is byte 0xDF at column 72. Compared as a signed char it would be
    // negative, fall below the blank and be trimmed.
    const Case cases[] = {
        {"100 letters", Repeat('a', 100), Repeat('a', 72)},
        {"blank and control byte at 71-72", Repeat('b', 70) + " \x01" + Repeat('c', 28),
         Repeat('b', 70)},
        {"tab and blanks before column 72", Repeat('d', 60) + "\t  " + Repeat(' ', 9) + "zz",
         Repeat('d', 60)},
        {"short line with trailing blanks", "short   ", "short"},
        {"blanks only", "     ", ""},
        {"Russian letters (bytes above 0x20) stay", Repeat('e', 71) + W("Я"_w) + "tail",
         Repeat('e', 71) + W("Я"_w)},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySession m;
        ReadFile(m, dir.write("cols.txt", c.line + "\n"), {.numerate = true, .clearColumns = true});
        EXPECT_EQ(m.lines(), std::vector<std::string>{"000001 : " + c.kept});
        EXPECT_EQ(m.state.MaxLineLength, static_cast<std::int64_t>(c.kept.size()));
    }

    // A 600-byte line is cut first, then each piece cleared: " : " since a piece is now 72 bytes.
    MemorySession m;
    // One line without LF becomes pieces of 251, 251 and 98 bytes, and each of the three keeps its
    // first 72.
    ReadFile(m, dir.write("cols.txt", Repeat('x', 600)), {.numerate = true, .clearColumns = true});
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"000001 : " + Repeat('x', 72),
                                                   "000002 : " + Repeat('x', 72),
                                                   "000003 : " + Repeat('x', 72)}));
    EXPECT_EQ(m.state.MaxLineLength, 72);
}

TEST(ReadCommand, NumbersWrapAfter999999) {
    ScratchDir dir;
    MemorySession m;
    // Every byte is a line end, so each gives an empty line and the test for files that are not
    // text does not stop the read. The number is kept to six digits: the millionth line, at index
    // 999999, shows 000000 and the next one 000001.
    ReadFile(m, dir.write("lf.txt", Repeat('\n', 1000001)), {.numerate = true});
    ASSERT_EQ(m.text.count(), 1000001);
    EXPECT_EQ(m.text.line(0), "000001 : ");
    EXPECT_EQ(m.text.line(999998), "999999 : ");
    EXPECT_EQ(m.text.line(999999), "000000 : ");
    EXPECT_EQ(m.text.line(1000000), "000001 : ");
}

// ---------------------------------------------------------------------------------------------
// The test for files that are not text.

// 200 x the line ends passes 2^31 after about 10.7 million LF bytes; in 32 bits it would turn
// negative and stop a long text as "not a text" at its next letter. Both loops.
TEST(ReadCommand, NotTextTestDoesNotOverflowOnLongTexts) {
    ScratchDir dir;
    // 11000000 x 200 is 2200000000, above the signed 32-bit limit of 2147483647; the letters after
    // the line ends are there to bring on the comparison.
    const std::string path = dir.write("lf.txt", Repeat('\n', 11000000) + "abc\n");
    for (bool fastPath : {true, false}) {
        SCOPED_TRACE(fastPath ? "fast loop" : "general loop");
        MemorySession m;
        m.state.InputFileName = path;
        EXPECT_EQ(mnuReadClick(m.s, ReadCode::Windows, fastPath), ReadOutcome::Completed);
        ASSERT_EQ(m.text.count(), 11000001);
        EXPECT_EQ(m.text.line(11000000), "abc");
        EXPECT_TRUE(m.dialogs.notices.empty());
    }
}

// The rule these inputs pin down: from the 1001st byte in the loop on, the read stops when 200 x
// the LF count is less than the bytes so far. Five LF give 1000, which is less than 1001; six give
// 1200, which is not less than 1200 but is less than 1201. A CR adds to the bytes, but the test is
// not made on it.
TEST(ReadCommand, NotTextThresholds) {
    struct Case {
        const char* what;
        std::string input;
        bool stops;
        std::int64_t loopBytes;  // bytes that entered the loop: all of them, or up to the stop
        ReadSetup setup = {};
    };
    std::string zh, qp;
    // Each string holds 1001 units; the cases drop the first unit with substr to get 1000, the
    // largest count that is never tested.
    for (int i = 0; i < 1001; ++i) zh += "zh", qp += "=C0";
    // All LF come first, so the count of line ends is already final when the testing starts.
    const auto withLineEnds = [](int lf, std::size_t total) {
        return Repeat('\n', lf) + Repeat('a', total - lf);
    };
    // 300 groups of four bytes. Byte 1001 is the 'a' that opens the 251st group, not a CR, so the
    // test is made right there.
    std::string crOnly;
    while (crOnly.size() < 1200) crOnly += "abc\r";
    const Case cases[] = {
        {"5 LF in 1000 bytes: never tested", withLineEnds(5, 1000), false, 1000},
        {"5 LF in the first 1001 bytes stop at 1001", withLineEnds(5, 1001), true, 1001},
        {"6 LF in 1200 bytes: exactly 0.005 goes on", withLineEnds(6, 1200), false, 1200},
        {"6 LF stop at byte 1201", withLineEnds(6, 1300), true, 1201},
        {"CR-only file stops at the first byte after the 1000th", crOnly, true, 1001},
        {"a CR at 1001 is not tested: stop at 1002", Repeat('a', 1000) + "\r" + Repeat('a', 10),
         true, 1002},
        // Only bytes that enter the loop count: not a Latin pair's second letter, not the escape's
        // digits.
        {"1000 Latin pairs are 1000 bytes", zh.substr(2), false, 1000, {.code = ReadCode::Latin}},
        {"1001 Latin pairs stop", zh, true, 1001, {.code = ReadCode::Latin}},
        {"1000 QP escapes are 1000 bytes",
         qp.substr(3),
         false,
         1000,
         {.unpacking = Unpacking::QuotedPrintable}},
        {"1001 QP escapes stop", qp, true, 1001, {.unpacking = Unpacking::QuotedPrintable}},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool fast : {true, false}) {
            SCOPED_TRACE(fast ? "fast loop" : "general loop");
            MemorySession m;
            std::string path = dir.write("bin.dat", c.input);
            ReadOutcome outcome = ReadFile(m, path, c.setup, fast);
            EXPECT_TRUE(m.state.FileLoaded);
            EXPECT_TRUE(m.state.enabled.write);
            EXPECT_TRUE(m.state.enabled.options);
            // The report gives the file's full size even after a stop, while the counters end with
            // the last byte read: 1001 Latin pairs are 2002 bytes in the report and 1001 in the
            // counters.
            EXPECT_EQ(ReportLine(m, "Размер : "_w),
                      W("Размер : "_w) + std::to_string(c.input.size()) + W(" байт"_w));
            EXPECT_EQ(m.bytesCounted(), c.loopBytes);
            if (!c.stops) {
                EXPECT_EQ(outcome, ReadOutcome::Completed);
                EXPECT_TRUE(m.dialogs.notices.empty());
                continue;
            }
            EXPECT_EQ(outcome, ReadOutcome::NotText);
            ASSERT_EQ(m.dialogs.notices.size(), 1u);
            EXPECT_EQ(m.dialogs.notices[0].text,
                      "Мне почему-то кажется, что Ваш файл - не текстовый!"_w);
            EXPECT_EQ(m.dialogs.notices[0].kind, NoticeKind::Confirmation);
            // Text lines built before the stop are dropped, yet the view itself stays current and
            // visible, and the file still counts as loaded.
            EXPECT_EQ(m.text.count(), 0);
            EXPECT_EQ(m.state.CurrentView, kTextView);
            EXPECT_TRUE(m.text.look.visible);
            EXPECT_FALSE(m.window.gaugeVisible);

            // The hex view keeps the row being built, up to the last byte read, padded to line up.
            std::int64_t rowStart = (c.loopBytes - 1) / 16 * 16;
            // For a stop at byte 1001 the row starts at 1000 / 16 * 16 = 992 and holds 9 bytes;
            // for one at 1201 it starts at 1200 and holds 1.
            std::size_t n = static_cast<std::size_t>(c.loopBytes - rowStart);
            std::vector<std::string> rows = m.hexRows();
            ASSERT_EQ(rows.size(), 1u);
            char offset[8];
            std::snprintf(offset, sizeof offset, "%06llX",
                          static_cast<unsigned long long>(rowStart));
            EXPECT_EQ(rows[0].substr(0, 10), std::string(offset) + " :  ");
            // 62 characters is the width of a row with all 16 bytes: 10 for the offset part, 3 per
            // byte and one extra blank per group of four (10 + 48 + 4). Two more blanks and then
            // one character for each byte follow, so the text begins at 64 however few bytes the
            // row has.
            EXPECT_EQ(rows[0].size(), 62 + 2 + n);
            // Latin letters and unpacked escapes are no longer the bytes of the file, so the text
            // column can be compared with the raw input in the plain Windows cases only.
            if (c.setup.code == ReadCode::Windows && c.setup.unpacking == Unpacking::None) {
                EXPECT_EQ(rows[0].substr(64),
                          c.input.substr(static_cast<std::size_t>(rowStart), n));
            }
        }
    }
}

TEST(ReadCommand, NotTextStopKeepsCountsOfTheBytesReadSoFar) {
    ScratchDir dir;
    // Two LF allow 400 bytes, so the stop comes with the first test, at byte 1001. Six bytes
    // precede the z's, which leaves 995 of them counted, enough for three full pieces of 251.
    std::string input = "ab\ncd\n" + Repeat('z', 2000);
    MemorySession m;
    ReadFile(m, dir.write("bin.dat", input));
    EXPECT_EQ(m.state.ByteCounts['\n'], 2);
    EXPECT_EQ(m.state.ByteCounts['z'], 1001 - 6);
    EXPECT_EQ(ReportLine(m, "Строк : "_w), W("Строк : 2"_w));
    EXPECT_EQ(m.state.MaxLineLength, 251);  // lines emitted before the stop still count
}

// ---------------------------------------------------------------------------------------------
// Mail-header lines.

TEST(ReadCommand, HeaderLinesAreSelectedAndListedInTheNotice) {
    ScratchDir dir;
    const std::string lines[] = {"Content-Type: text/plain; charset=koi8-r",
                                 "body",
                                 "content-transfer-encoding: base64",
                                 "Mime-Version: 1.0",
                                 "begin 644 data.bin",
                                 "the word uuencode inside",
                                 "CONTENT-TYPE no hyphen-T"};
    std::string input;
    for (const auto& l : lines) input += l + "\r\n";
    MemorySession m;
    ReadFile(m, dir.write("mail.txt", input), {.numerate = true});

    EXPECT_EQ(m.selection(), (std::vector<bool>{true, false, true, true, false, true, true}));
    // A bare CR goes before every listed line, and the lines keep their own spelling.
    std::string expected = W("В файле есть полезная для перекодировки информация :"_w) + "\r" +
                           lines[0] + "\r" + lines[2] + "\r" + lines[3] + "\r" + lines[5] + "\r" +
                           lines[6];
    EXPECT_EQ(m.state.HeaderNotice, expected);  // no numbering prefix in the notice
    ASSERT_EQ(m.dialogs.notices.size(), 1u);
    EXPECT_EQ(m.dialogs.notices[0].text, expected);
    EXPECT_EQ(m.dialogs.notices[0].kind, NoticeKind::Information);
    EXPECT_FALSE(m.state.ShowHeaderNotice);
}

TEST(ReadCommand, HeaderNoticeStopsGrowingAt500Bytes) {
    ScratchDir dir;
    std::string header = "charset=" + Repeat('x', 92);  // 100 bytes
    std::string input;
    for (int i = 0; i < 8; ++i) input += header + "\n";
    MemorySession m;
    ReadFile(m, dir.write("many.txt", input));
    // 52 + 4 × 101 = 456 is still short of 500, so a fifth line goes in; then no more.
    std::string expected = W("В файле есть полезная для перекодировки информация :"_w);
    // The length is looked at before a line is added, so the fifth takes the notice to 557 bytes
    // and it is not cut back.
    for (int i = 0; i < 5; ++i) expected += "\r" + header;
    EXPECT_EQ(m.state.HeaderNotice, expected);
    // Selection goes on after the notice is full: all eight lines are marked.
    EXPECT_EQ(m.selection(), std::vector<bool>(8, true));
}

TEST(ReadCommand, HeaderNoticeIsShownOncePerChosenFileAndNotWhileUnpacking) {
    ScratchDir dir;
    std::string mail = dir.write("mail.txt", "MIME-Version: 1.0\nhello\n");
    std::string other = dir.write("other.txt", "Content-Type: text/plain\n");

    MemorySession m;
    ReadFile(m, mail);
    EXPECT_EQ(m.dialogs.notices.size(), 1u);
    ReadFile(m, mail, {.numerate = true});  // read again under other settings: not again
    EXPECT_EQ(m.dialogs.notices.size(), 1u);
    EXPECT_FALSE(m.state.HeaderNotice.empty());

    m.dialogs.inputAnswers.push_back(other);
    mnuNewFileClick(m.s, true);  // a new file is chosen: the chance comes back
    ASSERT_EQ(m.dialogs.notices.size(), 2u);
    EXPECT_EQ(m.dialogs.notices[1].kind, NoticeKind::Information);

    // A read with unpacking on uses the chance up without showing the notice.
    MemorySession q;
    ReadFile(q, mail, {.unpacking = Unpacking::QuotedPrintable});
    EXPECT_TRUE(q.dialogs.notices.empty());
    EXPECT_FALSE(q.state.HeaderNotice.empty());
    // Unpacking does not keep header lines from being recognised and selected; just the dialog
    // stays away.
    EXPECT_EQ(q.selection(), (std::vector<bool>{true, false}));
    ReadFile(q, mail);
    EXPECT_TRUE(q.dialogs.notices.empty());
}

// ---------------------------------------------------------------------------------------------
// The window after a read, and the reads that fail.

TEST(ReadCommand, HintsAndCaptionNameTheFileCodeAndSize) {
    ScratchDir dir;
    // No LF comes among the first 1001 bytes, so by the rule for files that are not text this read
    // stops early. The hints and the caption are set all the same, with the size of the whole
    // file, 1233 + 1 = 1234 bytes.
    std::string path = dir.write("A.TXT", Repeat('a', 1233) + "\n");
    MemorySession m;
    ReadFile(m, path, {.code = ReadCode::Dos});
    std::string text = W("Файл "_w) + path + W("  в коде Dos   (размер: 1234 байт)"_w);
    std::string hex = W("Файл "_w) + path + W("  в 16-коде   (размер: 1234 байт)"_w);
    EXPECT_EQ(m.text.hint(), text);
    EXPECT_EQ(m.hex.hint(), hex);
    EXPECT_EQ(m.window.caption(), text);
    EXPECT_EQ(m.state.CurrentView, kTextView);
    EXPECT_EQ(m.window.front, kTextView);
    EXPECT_EQ(m.text.look.color, kWhite);
    EXPECT_EQ(m.hex.look.color, kAqua);
    EXPECT_FALSE(m.window.gaugeVisible);
    EXPECT_FALSE(m.window.busyCursor);
    EXPECT_EQ(m.state.ReadCodeItem, ReadCode::Dos);
    EXPECT_EQ(m.state.options.readCode, ReadCode::Dos);
    // Switched on by the Latin read below; a Dos read leaves it off.
    EXPECT_FALSE(m.state.enabled.backToLatin);

    ReadFile(m, path, {.code = ReadCode::Latin, .view = ViewMode::Hex});
    EXPECT_EQ(m.window.caption(), hex);
    EXPECT_EQ(m.state.CurrentView, kHexView);
    EXPECT_EQ(m.text.hint(), W("Файл "_w) + path + W("  в латинице   (размер: 1234 байт)"_w));
    EXPECT_TRUE(m.state.enabled.backToLatin);

    // No sender: the code checked last is read again.
    m.state.options.viewMode = ViewMode::Text;
    mnuReadClick(m.s, std::nullopt);
    EXPECT_EQ(m.state.ReadCodeItem, ReadCode::Latin);
}

TEST(ReadCommand, ReadResetsChangesAndLoadsTheStatistics) {
    ScratchDir dir;
    MemorySession m;
    m.state.TextChanged = true;
    ReadFile(m, dir.write("a.txt", "ab\n"));
    EXPECT_FALSE(m.state.TextChanged);
    auto report = m.report();
    // The report has the same height after the second read, 69 lines, which also shows that a new
    // report replaces the old one below the marker.
    ASSERT_EQ(report.size(), 69u);
    EXPECT_EQ(report[0], W("Статистика по файлу "_w) + dir.file("a.txt"));
    EXPECT_EQ(report[3], W("Макс.длина строки : 2"_w));
    // StatisticsLine is the index of the row of 50 '#' itself; report() starts at the line after
    // it.
    EXPECT_EQ(m.help.lines[static_cast<std::size_t>(m.state.StatisticsLine)], Repeat('#', 50));

    // A line without LF: the report counts LF bytes, not lines.
    ReadFile(m, dir.write("b.txt", "one line"));
    EXPECT_EQ(m.text.count(), 1);
    EXPECT_EQ(ReportLine(m, "Строк : "_w), W("Строк : 0"_w));
    EXPECT_EQ(m.report().size(), 69u);
}

// The parts of a session that a read may change, copied by value so that they can be compared
// after another read. InputFileName and options.readCode are left out: a failed read does change
// them, and its test checks them apart.
struct Snapshot {
    std::vector<std::string> lines, hexRows, help;
    std::vector<bool> selection;
    std::array<std::int64_t, 256> counts;
    std::int64_t maxLineLength;
    bool numberLines, fileLoaded, showHeaderNotice;
    std::string caption, textHint, hexHint, headerNotice;
    int statisticsLine;
};

Snapshot Take(const MemorySession& m) {
    // Filled by position: the order must follow the fields of Snapshot, and two swapped strings or
    // flags would still compile.
    return {m.lines(),
            m.hexRows(),
            m.help.lines,
            m.selection(),
            m.state.ByteCounts,
            m.state.MaxLineLength,
            m.state.NumberLines,
            m.state.FileLoaded,
            m.state.ShowHeaderNotice,
            m.window.caption(),
            m.text.hint(),
            m.hex.hint(),
            m.state.HeaderNotice,
            m.state.StatisticsLine};
}

// Compares field by field, so that a failure names the part that differs. A field added to
// Snapshot must be added here too, or a difference in it passes unnoticed.
void ExpectSame(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.selection, b.selection);
    EXPECT_EQ(a.hexRows, b.hexRows);
    EXPECT_EQ(a.help, b.help);
    EXPECT_EQ(a.counts, b.counts);
    EXPECT_EQ(a.maxLineLength, b.maxLineLength);
    EXPECT_EQ(a.numberLines, b.numberLines);
    EXPECT_EQ(a.fileLoaded, b.fileLoaded);
    EXPECT_EQ(a.showHeaderNotice, b.showHeaderNotice);
    EXPECT_EQ(a.caption, b.caption);
    EXPECT_EQ(a.textHint, b.textHint);
    EXPECT_EQ(a.hexHint, b.hexHint);
    EXPECT_EQ(a.headerNotice, b.headerNotice);
    EXPECT_EQ(a.statisticsLine, b.statisticsLine);
}

TEST(ReadCommand, OpenFailureAndEmptyFileLeaveEverythingButTheNameAsItWas) {
    ScratchDir dir;
    std::string good = dir.write("good.txt", "Content-Type: x\nline\n");
    std::string empty = dir.write("empty.txt", "");
    std::filesystem::create_directory(dir.file("folder"));
    struct Case {
        const char* what;
        std::string name;
        std::string notice;
    };
    const Case cases[] = {
        {"missing file", dir.file("missing.txt"),
         W("Увы, не могу открыть файл "_w) + dir.file("missing.txt")},
        {"a folder", dir.file("folder"), W("Увы, не могу открыть файл "_w) + dir.file("folder")},
        {"empty file", empty, W("Файл "_w) + empty + W(" пустой!"_w)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySession m;
        // This successful read gives the session something to lose: lines, counts, a header notice
        // and numbering. Its own dialog notice is cleared next, so that the later count of 1
        // belongs to the failed read.
        ReadFile(m, good, {.numerate = true});
        m.dialogs.notices.clear();
        // The good read has used this up; switching it on again shows whether the failed read
        // would consume it.
        m.state.ShowHeaderNotice = true;
        Snapshot before = Take(m);

        // Asks for numbering off, while the good read had it on, so a failed read that took the
        // new option over would show up in NumberLines.
        EXPECT_EQ(ReadFile(m, c.name, {.code = ReadCode::Koi8, .numerate = false}),
                  ReadOutcome::Failed);
        ASSERT_EQ(m.dialogs.notices.size(), 1u);
        EXPECT_EQ(m.dialogs.notices[0].text, c.notice);
        EXPECT_EQ(m.dialogs.notices[0].kind, NoticeKind::Error);
        // With the name cleared, the next read has to ask for a file.
        EXPECT_TRUE(m.state.InputFileName.empty());
        EXPECT_EQ(m.state.options.readCode, ReadCode::Koi8);  // only the check mark moved
        ExpectSame(Take(m), before);
    }
}

TEST(ReadCommand, ReadOnlyInputReadsFine) {
    ScratchDir dir;
    std::string path = dir.write("ro.txt", "read only\n");
    ::chmod(path.c_str(), 0444);
    MemorySession m;
    // The input is opened without asking for write access, which mode 0444 refuses to an ordinary
    // user.
    EXPECT_EQ(ReadFile(m, path), ReadOutcome::Completed);
    EXPECT_EQ(m.lines(), std::vector<std::string>{"read only"});
    EXPECT_EQ(testing::ReadAll(path), "read only\n");
}

TEST(ReadCommand, AsksForAFileWhenThereIsNoneAndEndsOnCancel) {
    ScratchDir dir;
    MemorySession m;
    EXPECT_EQ(mnuReadClick(m.s, ReadCode::Koi8), ReadOutcome::Cancelled);
    EXPECT_EQ(m.dialogs.startNames.size(), 1u);  // asked once, not again and again
    EXPECT_TRUE(m.dialogs.notices.empty());
    EXPECT_FALSE(m.state.FileLoaded);
    EXPECT_EQ(m.state.options.readCode, ReadCode::Koi8);

    std::string path = dir.write("k.txt", "\xF0\xD2\xC9\xD7\xC5\xD4\n"s);
    m.dialogs.inputAnswers.push_back(path);
    // Asking for the name and reading happen in one call. In KOI-8 the bytes F0 D2 C9 D7 C5 D4 are
    // the six letters of the expected word.
    EXPECT_EQ(mnuReadClick(m.s, ReadCode::Koi8), ReadOutcome::Completed);
    EXPECT_EQ(m.state.InputFileName, path);
    EXPECT_EQ(m.lines(), std::vector<std::string>{W("Привет"_w)});
}

TEST(ReadCommand, NextFileCommand) {
    ScratchDir dir;
    std::string a = dir.write("a.txt", "aaa\n");
    std::string b = dir.write("b.txt", "bbb\n");
    MemorySession m;
    ReadFile(m, a);
    m.state.ShowHeaderNotice = false;

    // Cancelled, or the same name again: nothing changes and nothing is read.
    m.dialogs.inputAnswers = {"", a};
    mnuNewFileClick(m.s, true);
    mnuNewFileClick(m.s, true);
    // Both dialogs opened on the current name, so the empty answer, which stands for a cancel, has
    // not cleared it.
    EXPECT_EQ(m.dialogs.startNames, (std::vector<std::string>{a, a}));
    EXPECT_EQ(m.lines(), std::vector<std::string>{"aaa"});
    EXPECT_FALSE(m.state.ShowHeaderNotice);

    // From the read command: the name is set and the views cleared, but no read starts here.
    m.dialogs.inputAnswers = {b};
    mnuNewFileClick(m.s, false);
    std::string caption = W("Просмотр и перекодировка файла "_w) + b;
    EXPECT_EQ(m.state.InputFileName, b);
    EXPECT_TRUE(m.state.ShowHeaderNotice);
    EXPECT_EQ(m.window.caption(), caption);
    EXPECT_EQ(m.text.count(), 0);
    EXPECT_EQ(m.hex.count(), 0);
    EXPECT_EQ(m.text.hint(), caption);
    EXPECT_EQ(m.hex.hint(), caption);

    // From the menu item: the new file is read in the checked code.
    m.dialogs.inputAnswers = {a};
    mnuNewFileClick(m.s, true);
    EXPECT_EQ(m.lines(), std::vector<std::string>{"aaa"});

    // A new file that cannot be opened: both views empty, the name cleared.
    m.dialogs.inputAnswers = {dir.file("gone.txt")};
    // Unlike a failed read of a name set directly, this leaves the views empty, because choosing
    // the new name has already cleared them. The caption keeps the name that failed although
    // InputFileName no longer does.
    mnuNewFileClick(m.s, true);
    EXPECT_EQ(m.text.count(), 0);
    EXPECT_EQ(m.hex.count(), 0);
    EXPECT_TRUE(m.state.InputFileName.empty());
    EXPECT_EQ(m.window.caption(), W("Просмотр и перекодировка файла "_w) + dir.file("gone.txt"));
}

// ---------------------------------------------------------------------------------------------
// The fast loop and the general loop must give the same result for every input.

struct Result {
    ReadOutcome outcome;
    Snapshot snapshot;
    std::vector<std::string> notices;
    int view;
};

// Runs one loop per call, the one picked by `fast`; the caller makes both calls and compares. The
// new session keeps the first run from leaking into the second.
Result ReadBothWays(const std::string& path, const ReadSetup& setup, bool fast) {
    MemorySession m;
    ReadOutcome outcome = ReadFile(m, path, setup, fast);
    std::vector<std::string> notices;
    // The kind goes in front of the text, so equal words shown as another kind of notice count as
    // a difference.
    for (const auto& n : m.dialogs.notices) notices.push_back(std::to_string(int(n.kind)) + n.text);
    return {outcome, Take(m), notices, m.state.CurrentView};
}

// Reports the first differing entry only: the lists can hold tens of thousands of rows.
void ExpectSameList(const std::vector<std::string>& fast, const std::vector<std::string>& general,
                    const char* what) {
    EXPECT_EQ(fast.size(), general.size()) << what;
    for (std::size_t i = 0; i < std::min(fast.size(), general.size()); ++i) {
        if (fast[i] != general[i]) {
            ADD_FAILURE() << what << " differ first at " << i << ":\n fast:    " << fast[i]
                          << "\n general: " << general[i];
            return;
        }
    }
}

TEST(ReadCommand, FastLoopAndGeneralLoopAgree) {
    // A fixed seed gives the same bytes on every run, so a difference can be reproduced. The order
    // of the calls matters as well: a new random input put before the others shifts all that
    // follow.
    std::mt19937 random(20240611);
    auto bytes = [&](std::size_t n) {
        std::string s(n, '\0');
        for (auto& c : s) c = static_cast<char>(random() & 0xFF);
        return s;
    };
    auto textLike = [&](std::size_t n) {
        std::string s = bytes(n);
        // Gaps between line ends are 1 to 180 bytes, so 200 x the LF count stays above the byte
        // count and the text is never stopped; random bytes alone average one LF in 256 and fall
        // short of the one in 200 that is needed.
        for (std::size_t i = 0; i < n; i += 1 + random() % 180) s[i] = '\n';
        return s;
    };
    std::string mail = "Subject: x\r\nContent-Type: text/plain; charset=koi8-r\r\n\r\n";
    for (int i = 0; i < 40; ++i)
        mail += W("строка с текстом, ТЕКСТ\t"_w) + std::to_string(i) + "\r\n";
    std::string crOnly;
    while (crOnly.size() < 3000) crOnly += "line\r";
    // A line is 21 bytes with its LF, well within the limit of one LF in 200 bytes, so the read
    // passes the end of the 250000-byte block as text.
    std::string dense;
    while (dense.size() < 260000) dense += "0123456789abcdef\xC0\xE0\xF0\x85\n";
    // 1250 LF allow exactly 250000 bytes, so the whole first block goes through and the stop falls
    // on byte 250001, the first one of the second block.
    std::string stopsInSecondBlock = Repeat('\n', 1250) + Repeat('q', 250000);

    struct Input {
        const char* what;
        std::string bytes;
    };
    const Input inputs[] = {
        {"random text-like bytes", textLike(5000)},
        {"random bytes (not text)", bytes(5000)},
        {"long lines",
         Repeat('x', 600) + "\n" + Repeat('y', 251) + "\n" + Repeat('\x85', 300) + "\n"},
        {"CR-only file", crOnly},
        {"mail headers", mail},
        {"exactly 250000 bytes", dense.substr(0, 249999) + "\n"},
        {"250001 bytes", dense.substr(0, 250000) + "z"},
        {"over a block, text", dense},
        {"stops in the second block", stopsInSecondBlock},
        {"random text-like, three blocks", textLike(600000)},
        {"single byte", "\xC1"},
    };
    // Latin and unpacking are absent here; both loops meet them in the small inputs and in the
    // threshold cases. BESM-6 comes twice because clearing cuts lines to 72 bytes, and without it
    // the full blank runs are compared.
    const ReadSetup setups[] = {
        {ReadCode::Windows},
        {ReadCode::Dos, Unpacking::None, true},
        {ReadCode::Koi8, Unpacking::None, false, true},
        {ReadCode::Besm6, Unpacking::None, true, true, ViewMode::Hex},
        {ReadCode::Besm6},
    };
    ScratchDir dir;
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.what);
        std::string path = dir.write("in.dat", input.bytes);
        for (const auto& setup : setups) {
            SCOPED_TRACE("code " + std::to_string(int(setup.code)) +
                         (setup.numerate ? " numbered" : "") +
                         (setup.clearColumns ? " cleared" : ""));
            Result fast = ReadBothWays(path, setup, true);
            Result general = ReadBothWays(path, setup, false);
            EXPECT_EQ(fast.outcome, general.outcome);
            ExpectSameList(fast.snapshot.lines, general.snapshot.lines, "text lines");
            EXPECT_EQ(fast.snapshot.selection, general.snapshot.selection);
            ExpectSameList(fast.snapshot.hexRows, general.snapshot.hexRows, "hex rows");
            ExpectSameList(fast.snapshot.help, general.snapshot.help, "help lines");
            EXPECT_EQ(fast.snapshot.counts, general.snapshot.counts);
            EXPECT_EQ(fast.snapshot.maxLineLength, general.snapshot.maxLineLength);
            EXPECT_EQ(fast.snapshot.headerNotice, general.snapshot.headerNotice);
            EXPECT_EQ(fast.snapshot.caption, general.snapshot.caption);
            EXPECT_EQ(fast.notices, general.notices);
            EXPECT_EQ(fast.view, general.view);
        }
    }
}

TEST(ReadCommand, FilesAroundTheBlockSize) {
    struct Case {
        const char* what;
        std::size_t size;
    };
    // One block exactly, one byte over it, and one byte over two blocks: the last byte lies at the
    // very end of a block or alone in the next one.
    const Case cases[] = {
        {"250000 bytes", 250000}, {"250001 bytes", 250001}, {"500001 bytes", 500001}};
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string input;
        while (input.size() < c.size) input += Repeat('a', 99) + "\n";
        input.resize(c.size);
        // The mark shows that the last byte was not lost. In the 250000-byte input it takes the
        // place of an LF, so none of the three inputs ends with a line end.
        input.back() = 'E';
        for (ReadCode code : {ReadCode::Windows, ReadCode::Latin}) {
            MemorySession m;
            ReadFile(m, dir.write("big.txt", input), {.code = code});
            EXPECT_EQ(m.bytesCounted(), static_cast<std::int64_t>(c.size));
            // Rounded up: 250000 bytes fill 15625 rows of 16, and one byte more needs a row of its
            // own.
            EXPECT_EQ(m.hex.count(), static_cast<std::int64_t>((c.size + 15) / 16));
            std::string last = m.hexRows().back();
            // Read as Latin, E becomes the Russian letter 0xC5. With 250001 bytes the letter
            // before it ends a block, so the look-ahead for a pair has to reach into the next one.
            EXPECT_EQ(last.back(), code == ReadCode::Latin ? '\xC5' : 'E');
            EXPECT_EQ(m.text.count(), static_cast<std::int64_t>((c.size + 99) / 100));
            EXPECT_EQ(ReportLine(m, "Размер : "_w),
                      W("Размер : "_w) + std::to_string(c.size) + W(" байт"_w));
        }
    }
}

}  // namespace
}  // namespace engine
