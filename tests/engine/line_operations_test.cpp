/*
 * Runs the menu commands that cut marked lines, expand tabs and turn Cyrillic letters back into
 * Latin ones, with no real window: a test fills a MemorySession, calls the command on its Session
 * and then reads the outcome from the same object. What counts as outcome is more than the text:
 * the marks, TextChanged, the view in front and the notices are compared too. Table cases build a
 * new session per case, so no mark or flag carries over from one to the next.
 */
#include "line_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_session.h"
#include "read_command.h"

namespace engine {
namespace {

using testing::MemorySession;
using testing::W;

// `selected` holds 0-based indices into `lines`. Marks are set after the appends, when the lines
// they refer to exist; the state flags and the view are left to the caller.
void SetLines(MemorySession& m, const std::vector<std::string>& lines,
              const std::vector<int>& selected = {}) {
    m.text.clear();
    for (const auto& l : lines) m.text.append(l);
    for (int i : selected) m.text.markSelected(i);
}

std::vector<std::string> Numbered(int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%06d : ", i);
        out.push_back(prefix + std::string("line ") + std::to_string(i));
    }
    return out;
}

TEST(LineOperations, CutSelectedLines) {
    struct Case {
        const char* what;
        // 0-based, unlike `kept`: {2, 5, 6} takes out the lines numbered 3, 6 and 7, which leaves
        // 1, 2, 4, 5, 8, 9 and 10.
        std::vector<int> selected;
        std::vector<int> kept;  // 1-based numbers of the lines left
    };
    const Case cases[] = {
        {"lines 2, 5 and 6", {2, 5, 6}, {1, 2, 4, 5, 8, 9, 10}},
        {"first and last", {0, 9}, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"all", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySession m;
        SetLines(m, Numbered(10), c.selected);
        // Starting in the hex view makes the later check for the text view prove that the command
        // switched it.
        m.state.CurrentView = kHexView;
        m.text.setHint("text hint");
        mnuCutSelectedClick(m.s);
        std::vector<std::string> all = Numbered(10), expected;
        for (int k : c.kept) expected.push_back(all[k - 1]);  // not renumbered
        EXPECT_EQ(m.lines(), expected);
        EXPECT_EQ(m.selection(), std::vector<bool>(expected.size(), false));
        EXPECT_TRUE(m.state.TextChanged);
        EXPECT_EQ(m.state.CurrentView, kTextView);
        EXPECT_EQ(m.window.caption(), "text hint");
        EXPECT_FALSE(m.window.busyCursor);
        EXPECT_TRUE(m.dialogs.notices.empty());
    }
}

TEST(LineOperations, CommandsOnNothingSelectedShowTheirNotice) {
    struct Case {
        const char* what;
        // Both commands have the same signature, so one loop can check that they refuse an empty
        // selection alike.
        void (*command)(Session&);
        std::string notice;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"cut, lines present",
         mnuCutSelectedClick,
         W("У Вас ни одной строки не выделено !"_w),
         {"a", "b"}},
        {"cut, empty view", mnuCutSelectedClick, W("У Вас ни одной строки не выделено !"_w), {}},
        {"back to Latin, lines present",
         mnuBackToLatinClick,
         W("Укажите диапазон строк!"_w),
         {W("жук"_w)}},
        {"back to Latin, empty view", mnuBackToLatinClick, W("Укажите диапазон строк!"_w), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both starting values are tried, since one alone could not tell a flag left as it was
        // from a flag set to that value.
        for (bool changed : {false, true}) {
            MemorySession m;
            SetLines(m, c.lines);
            m.state.TextChanged = changed;
            m.state.CurrentView = kHexView;
            c.command(m.s);
            EXPECT_EQ(m.lines(), c.lines);
            EXPECT_EQ(m.state.TextChanged, changed);
            EXPECT_EQ(m.state.CurrentView, kTextView);
            // An ASSERT, because the next lines index notices[0].
            ASSERT_EQ(m.dialogs.notices.size(), 1u);
            EXPECT_EQ(m.dialogs.notices[0].text, c.notice);
            EXPECT_EQ(m.dialogs.notices[0].kind, NoticeKind::Confirmation);
        }
    }
}

TEST(LineOperations, TabsToBlanks) {
    struct Case {
        const char* what;
        std::string line;
        std::string expanded;
    };
    // A tab fills up to the next multiple of 8, so it gives 8 - length % 8 blanks: 6 after "ab", 1
    // after seven letters, a full 8 after eight. In "a\tb\tc" the first tab ends at column 8, "b"
    // makes the length 9, and the second tab again gives 7. The nine characters of a numbering
    // prefix count as text, hence 7 blanks there.
    const Case cases[] = {
        {"a lone tab", "\t", std::string(8, ' ')},
        {"ab tab c", "ab\tc", "ab" + std::string(6, ' ') + "c"},
        {"eight letters then tab", "abcdefgh\t", "abcdefgh" + std::string(8, ' ')},
        {"two tabs at the start", "\t\t", std::string(16, ' ')},
        {"seven letters then tab", "abcdefg\tx", "abcdefg x"},
        {"counted on the expanded text", "a\tb\tc",
         "a" + std::string(7, ' ') + "b" + std::string(7, ' ') + "c"},
        {"after a numbering prefix", "000001 : \tx", "000001 : " + std::string(7, ' ') + "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySession m;
        SetLines(m, {c.line}, {0});
        m.state.CurrentView = kHexView;
        mnuTabsClick(m.s);
        EXPECT_EQ(m.lines(), std::vector<std::string>{c.expanded});
        EXPECT_TRUE(m.state.TextChanged);
        EXPECT_EQ(m.state.CurrentView, kHexView);  // the view in front stays
        EXPECT_FALSE(m.text.isSelected(0));
        EXPECT_TRUE(m.dialogs.notices.empty());
    }

    // No tab anywhere: TextChanged stays as it was, but the lines are still replaced.
    MemorySession m;
    SetLines(m, {"a", "b", "c"}, {0, 2});
    mnuTabsClick(m.s);
    EXPECT_FALSE(m.state.TextChanged);
    EXPECT_EQ(m.selection(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"a", "b", "c"}));

    MemorySession empty;
    mnuTabsClick(empty.s);
    EXPECT_EQ(empty.text.count(), 0);
    EXPECT_FALSE(empty.state.TextChanged);
}

// Here the read itself writes the prefix, which ties the hand-written prefix of the table above to
// what a numbered read produces.
TEST(LineOperations, TabAfterTheNumberingOfARead) {
    testing::ScratchDir dir;
    MemorySession m;
    m.state.options.numerate = true;
    m.state.InputFileName = dir.write("t.txt", "\tx\n");
    ASSERT_EQ(mnuReadClick(m.s, ReadCode::Windows), ReadOutcome::Completed);
    mnuTabsClick(m.s);
    EXPECT_EQ(m.lines(), std::vector<std::string>{"000001 : " + std::string(7, ' ') + "x"});
}

TEST(LineOperations, BackToLatin) {
    struct Case {
        const char* what;
        std::string line;
        std::string latin;
    };
    const Case cases[] = {
        {"Ё and ё stay", W("Щука ёж"_w), W("Scuka ёzh"_w)},
        {"signs become apostrophes", W("Объём"_w), W("Ob'ёm"_w)},
        {"the numbering prefix stays", W("000012 > Чай"_w), "000012 > Chaj"},
        {"Latin and other bytes stay", "x \xAB\x01", "x \xAB\x01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySession m;
        // The unmarked neighbours are Cyrillic as well, so a command that went beyond the marked
        // line would change them.
        SetLines(m, {W("не трогать"_w), c.line, W("и это"_w)}, {1});
        m.state.CurrentView = kHexView;
        mnuBackToLatinClick(m.s);
        EXPECT_EQ(m.lines(), (std::vector<std::string>{W("не трогать"_w), c.latin, W("и это"_w)}));
        EXPECT_EQ(m.selection(), (std::vector<bool>{false, false, false}));
        // Unlike the cut and the tabs, this command leaves TextChanged as it was, though the
        // line's text differs.
        EXPECT_FALSE(m.state.TextChanged);
        EXPECT_EQ(m.state.CurrentView, kTextView);
        EXPECT_TRUE(m.dialogs.notices.empty());
    }

    // Replacing a line clears only its own mark.
    MemorySession m;
    // The line to convert stands in the middle: if replacing "a" dropped the other marks, "б"
    // would be passed over and stay Cyrillic.
    SetLines(m, {"a", W("б"_w), "c"}, {0, 1, 2});
    mnuBackToLatinClick(m.s);
    EXPECT_EQ(m.lines(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(m.selection(), (std::vector<bool>{false, false, false}));
}

TEST(LineOperations, BackToLatinIsEnabledOnlyAfterALatinRead) {
    testing::ScratchDir dir;
    std::string path = dir.write("l.txt", "Zhuk\n");
    MemorySession m;
    // One session serves all the reads, and Latin is not the last of them, so the Dos read after
    // it checks that the command is disabled again.
    for (ReadCode code :
         {ReadCode::Windows, ReadCode::Latin, ReadCode::Dos, ReadCode::Koi8, ReadCode::Besm6}) {
        SCOPED_TRACE(static_cast<int>(code));
        m.state.InputFileName = path;
        mnuReadClick(m.s, code);
        EXPECT_EQ(m.state.enabled.backToLatin, code == ReadCode::Latin);
    }
}

TEST(LineOperations, CutEveryOtherOfAMillionLines) {
    MemorySession m;
    const std::int64_t n = 1000000;
    for (std::int64_t i = 0; i < n; ++i) m.text.append(std::to_string(i));
    // Odd indices go, so the line left at index i is the number 2 * i: index 3 holds "6".
    for (std::int64_t i = 1; i < n; i += 2) m.text.markSelected(i);
    mnuCutSelectedClick(m.s);
    ASSERT_EQ(m.text.count(), n / 2);
    for (std::int64_t i = 0; i < n / 2; ++i) {
        // Compared by hand and stopped at the first difference, since a single shifted line would
        // otherwise report a failure for nearly every line after it.
        if (m.text.line(i) != std::to_string(2 * i) || m.text.isSelected(i)) {
            ADD_FAILURE() << "line " << i << " is '" << m.text.line(i) << "'";
            break;
        }
    }
    EXPECT_TRUE(m.state.TextChanged);
}

}  // namespace
}  // namespace engine
