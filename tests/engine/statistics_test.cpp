#include "statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help_text.h"
#include "memory_ports.h"
#include "memory_session.h"
#include "read_command.h"

namespace engine {
namespace {

using namespace std::string_literals;
using testing::W;

const std::string kMarker(50, '#');

struct Report {
    MemoryHelpView help;
    int statisticsLine = -7;
    bool written = false;

    void write(const std::array<std::int64_t, 256>& counts, std::int64_t size = 1234,
               std::int64_t lineEnds = 5, std::int64_t maxLength = 77,
               Rules rules = Rules::Classic) {
        written = WriteStatistics(help, "/tmp/a.txt", size, lineEnds, maxLength, counts,
                                  statisticsLine, rules);
    }
    std::vector<std::string> after(std::size_t marker) const {
        return {help.lines.begin() + static_cast<std::ptrdiff_t>(marker) + 1, help.lines.end()};
    }
};

TEST(Statistics, ReportLines) {
    std::array<std::int64_t, 256> counts{};
    counts['H'] = 3;
    counts['J'] = 12345;
    counts[9] = 7;
    counts[0xFF] = 10000;
    counts[0xFE] = 9999;
    counts[0] = std::int64_t{5} << 32;  // beyond 32 bits: still capped, never wrapped
    Report r;
    r.write(counts, 5000000000, 0, 251);
    ASSERT_TRUE(r.written);

    const std::size_t marker = HelpText().size() - 1;
    EXPECT_EQ(r.statisticsLine, static_cast<int>(marker));
    EXPECT_EQ(r.help.lines[marker], kMarker);
    std::vector<std::string> report = r.after(marker);
    ASSERT_EQ(report.size(), 69u);
    EXPECT_EQ(report[0], W("Статистика по файлу /tmp/a.txt"_w));
    EXPECT_EQ(report[1], W("Размер : 5000000000 байт"_w));
    EXPECT_EQ(report[2], W("Строк : 0"_w));
    EXPECT_EQ(report[3], W("Макс.длина строки : 251"_w));
    EXPECT_EQ(report[4], W("Частоты символов в файле : "_w));
    for (std::size_t i = 5; i < 69; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(report[i].size(), 56u);
        EXPECT_TRUE(report[i].ends_with("   "));
    }

    struct Line {
        std::size_t index;  // in the report, from 0
        std::string text;
    };
    const Line lines[] = {
        {5, "  00 : 9999     01 : 0000     02 : 0000     03 : 0000   "},
        {7, "  08 : 0000     09 : 0007     0A : 0000     0B : 0000   "},
        {13, "  20 : 0000   ! 21 : 0000   \" 22 : 0000   # 23 : 0000   "},
        {23, "H 48 : 0003   I 49 : 0000   J 4A : 9999   K 4B : 0000   "},
        {68, W("ь FC : 0000   э FD : 0000   ю FE : 9999   я FF : 9999   "_w)},
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(l.index);
        EXPECT_EQ(report[l.index], l.text);
    }
}

// The True rules show every count exactly, each as wide as the largest needs; below 10000 the
// counts are the Classic ones, and only the soft hyphen's label differs.
TEST(Statistics, TrueRulesShowCountsExactlyInOneWidth) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::int64_t>> counts;
        std::size_t index;  // in the report, from 0
        std::string text;
        bool asClassic;  // the whole report as the Classic rules write it
    };
    const Case cases[] = {
        {"12345: five digits for every count",
         {{'H', 3}, {'J', 12345}},
         23,
         "H 48 : 00003   I 49 : 00000   J 4A : 12345   K 4B : 00000   ",
         false},
        {"beyond 32 bits",
         {{0, std::int64_t{5} << 32}, {1, 10000}},
         5,
         "  00 : 21474836480     01 : 00000010000     02 : 00000000000     03 : 00000000000   ",
         false},
        {"9999 at most: as the Classic rules show it",
         {{'H', 3}, {'J', 9999}},
         23,
         "H 48 : 0003   I 49 : 0000   J 4A : 9999   K 4B : 0000   ",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<std::int64_t, 256> counts{};
        for (const auto& [value, count] : c.counts) counts[static_cast<std::size_t>(value)] = count;
        Report r;
        r.write(counts, 1234, 5, 77, Rules::True);
        ASSERT_TRUE(r.written);
        std::vector<std::string> report = r.after(HelpText().size() - 1);
        ASSERT_EQ(report.size(), 69u);
        for (std::size_t i = 6; i < 69; ++i) EXPECT_EQ(report[i].size(), report[5].size()) << i;
        EXPECT_EQ(report[c.index], c.text);

        Report classic;
        classic.write(counts);
        EXPECT_EQ(report == classic.after(HelpText().size() - 1), c.asClassic);
        // The soft hyphen, which shows as nothing, is labelled with the sign editors give it.
        EXPECT_NE(report[48].find("\xAC AD : "), std::string::npos) << report[48];
    }
}

// By the true rules a byte is labelled with the read code's character: KOI-8's box drawing,
// which the Windows code lacks, in UTF-8, one column each; its letters in Windows-1251.
TEST(Statistics, TrueLabelsAreTheReadCodesCharacters) {
    std::array<std::int64_t, 256> counts{};
    MemoryHelpView help;
    int statisticsLine = 0;
    ASSERT_TRUE(WriteStatistics(help, "/tmp/a.txt", 1, 0, 1, counts, statisticsLine, Rules::True,
                                Code::Koi8));
    const std::vector<std::string> report(help.lines.end() - 69, help.lines.end());
    EXPECT_EQ(report[5 + 0x80 / 4],
              "\u2500 80 : 0000   \u2502 81 : 0000   \u250C 82 : 0000   \u2510 83 : 0000   ");
    EXPECT_EQ(report[5 + 0xC0 / 4], W("ю C0 : 0000   а C1 : 0000   б C2 : 0000   ц C3 : 0000   "_w));
}

TEST(Statistics, MarkerRules) {
    std::array<std::int64_t, 256> counts{};

    // No "###" line: nothing is written and the index stays.
    Report none;
    none.help.lines = {"help", "## not a marker", " ### indented"};
    none.statisticsLine = 17;
    none.write(counts);
    EXPECT_FALSE(none.written);
    EXPECT_EQ(none.statisticsLine, 17);
    EXPECT_EQ(none.help.lines,
              (std::vector<std::string>{"help", "## not a marker", " ### indented"}));

    // Two markers: the report follows the first, the second goes with everything after the first.
    Report two;
    two.help.lines = {"a", "### first", "b", "###", "c"};
    two.write(counts);
    ASSERT_TRUE(two.written);
    EXPECT_EQ(two.statisticsLine, 1);
    ASSERT_EQ(two.help.lines.size(), 2u + 69u);
    EXPECT_EQ(two.help.lines[0], "a");
    EXPECT_EQ(two.help.lines[1], "### first");
    EXPECT_EQ(two.help.lines[2], W("Статистика по файлу /tmp/a.txt"_w));

    // A second report replaces the first; a marker as the very first line works too.
    Report again;
    again.help.lines = {"###"};
    again.write(counts, 1);
    counts['x'] = 1;
    again.write(counts, 2);
    ASSERT_EQ(again.help.lines.size(), 70u);
    EXPECT_EQ(again.statisticsLine, 0);
    EXPECT_EQ(again.help.lines[2], W("Размер : 2 байт"_w));
    EXPECT_EQ(again.help.lines[6 + 30], "x 78 : 0001   y 79 : 0000   z 7A : 0000   { 7B : 0000   ");
}

TEST(Statistics, AReadReportsWhatTheLoopCounted) {
    testing::ScratchDir dir;
    testing::MemorySession m;
    m.state.InputFileName = dir.write("s.txt", "aab\r\nb");
    ASSERT_EQ(mnuReadClick(m.s, ReadCode::Windows), ReadOutcome::Completed);
    std::vector<std::string> report = m.report();
    ASSERT_EQ(report.size(), 69u);
    EXPECT_EQ(report[1], W("Размер : 6 байт"_w));
    EXPECT_EQ(report[2], W("Строк : 1"_w));
    EXPECT_EQ(report[3], W("Макс.длина строки : 3"_w));
    EXPECT_EQ(report[5 + 2], "  08 : 0000     09 : 0000     0A : 0001     0B : 0000   ");
    EXPECT_EQ(report[5 + 3], "  0C : 0000     0D : 0001     0E : 0000     0F : 0000   ");
    EXPECT_EQ(report[5 + 24], "` 60 : 0000   a 61 : 0002   b 62 : 0002   c 63 : 0000   ");

    // The user may have removed the marker from the help view: the next read writes no report.
    int before = m.state.StatisticsLine;
    m.help.lines.resize(10);
    ASSERT_EQ(mnuReadClick(m.s, ReadCode::Windows), ReadOutcome::Completed);
    EXPECT_EQ(m.help.lines.size(), 10u);
    EXPECT_EQ(m.state.StatisticsLine, before);
}

}  // namespace
}  // namespace engine
