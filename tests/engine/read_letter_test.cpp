// The read with the mail unpacking, over a letter reader that stands in for GMime: what the views,
// the statistics and the notices make of the lines a letter reader gives.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "document.h"
#include "letter_reader.h"
#include "memory_files.h"
#include "memory_session.h"
#include "read_command.h"

namespace engine {
namespace {

using testing::MemorySession;
using testing::W;

struct GivenLine {
    std::string bytes;
    std::vector<LostCharacter> lost;
};

// Gives its lines for any file, or says the file is no letter.
class FakeLetterReader : public LetterReader {
  public:
    std::vector<GivenLine> lines;
    bool isMail = true;
    mutable std::string seen;
    mutable Code seenCode = Code::Windows;
    mutable bool seenTrust = false;
    // Before the line of this index (when there is one): a part read in another code than its
    // label.
    std::optional<std::size_t> relabelBefore;
    std::string label = "windows-1251";

    bool read(std::string file, const LetterSettings& settings, LetterLines& out) const override {
        seen = std::move(file);
        seenCode = settings.withoutCharset;
        seenTrust = settings.trustCharset;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (relabelBefore == i && !settings.trustCharset) out.relabelled(label, Code::Koi8);
            out.add(lines[i].bytes, lines[i].lost);
        }
        return isMail;
    }
};

const std::string kFile = "Subject: =?koi8-r?B?8NLJ18XU?=\r\n\r\nbody\r\n";

struct Fixture {
    MemoryFileSystem files;
    MemorySession m{files};
    FakeLetterReader reader;

    Fixture() {
        files.add("/mail.eml", kFile);
        m.s.letters = &reader;
    }
    ReadResult read(Code code = Code::Windows) {
        ReadSettings settings;
        settings.path = "/mail.eml";
        settings.code = code;
        settings.unpacking = Unpacking::Mail;
        return ReadDocument(m.s, settings);
    }
};

TEST(ReadLetter, ViewsHoldTheReadersLinesAndTheReportCountsTheFile) {
    Fixture f;
    // A line that names a charset is a header line to a plain read; here nothing is marked.
    f.reader.lines = {{"Subject: Привет", {}}, {"Content-Type: charset=koi8-r", {}}};
    ReadResult r = f.read(Code::Dos);
    EXPECT_EQ(r.status, ReadStatus::Completed);
    EXPECT_EQ(f.reader.seen, kFile);
    EXPECT_EQ(f.reader.seenCode, Code::Dos);
    EXPECT_EQ(f.m.lines(),
              (std::vector<std::string>{W("Subject: Привет"_w), "Content-Type: charset=koi8-r"}));
    EXPECT_EQ(f.m.selection(), (std::vector<bool>{false, false}));
    EXPECT_EQ(r.headerLines, 0);
    EXPECT_TRUE(f.m.state.HeaderNotice.empty());
    EXPECT_EQ(f.m.text.hint(), W("Файл /mail.eml  письмо (MIME)  (размер: "_w) +
                                   std::to_string(kFile.size()) + W(" байт)"_w));

    // The hex view dumps the lines as held, each with CR LF.
    std::string dumped;
    for (const std::string& row : f.m.hexRows()) dumped += row.substr(80 - 16);
    EXPECT_EQ(dumped.substr(0, 17), W("Subject: Привет\r\n"_w));

    // The report is of the file's bytes: its size, line ends, longest line and byte counts.
    const std::vector<std::string> report = f.m.report();
    ASSERT_GE(report.size(), 4u);
    EXPECT_EQ(report[1], W("Размер : "_w) + std::to_string(kFile.size()) + W(" байт"_w));
    EXPECT_EQ(report[2], W("Строк : 3"_w));
    EXPECT_EQ(report[3], W("Макс.длина строки : 30"_w));
    EXPECT_EQ(f.m.bytesCounted(), static_cast<std::int64_t>(kFile.size()));
    EXPECT_EQ(f.m.state.ByteCounts['\r'], 3);
}

TEST(ReadLetter, LossesKeepTheirPlacesWhenLongLinesAreSplit) {
    Fixture f;
    std::string longLine(300, 'x');
    longLine[260] = '?';
    f.reader.lines = {{"a?c", {{1, 0x2502, LossKind::NoEquivalent}}},
                      {longLine, {{260, 0x221A, LossKind::NoEquivalent}}},
                      {std::string(251, 'y'), {}}};
    ReadResult r = f.read();
    // A line over 250 bytes is cut after its 251st; one of 251 stays whole.
    EXPECT_EQ(f.m.lines(), (std::vector<std::string>{"a?c", std::string(251, 'x'),
                                                     longLine.substr(251), std::string(251, 'y')}));
    EXPECT_EQ(r.losses.count(LossKind::NoEquivalent), 2);
    EXPECT_EQ(r.losses.first, (std::vector<LossPlace>{{1, 2, 0x2502, LossKind::NoEquivalent},
                                                      {3, 10, 0x221A, LossKind::NoEquivalent}}));
}

// The reader gives UTF-8; the views hold Windows-1251, where a sign that code lacks is a counted
// stand-in and a loss's column counts the bytes held.
TEST(ReadLetter, LinesAreHeldInWindows1251) {
    Fixture f;
    f.reader.lines = {{"Темп ≤ 5, ?", {{16, 0xFF, LossKind::IllFormed}}}};
    ReadResult r = f.read();
    EXPECT_EQ(f.m.lines(), (std::vector<std::string>{W("Темп <= 5, ?"_w)}));
    EXPECT_EQ(r.losses.first, (std::vector<LossPlace>{{1, 6, 0x2264, LossKind::NoEquivalent},
                                                      {1, 12, 0xFF, LossKind::IllFormed}}));
}

// A part read in another code than its label is told in the message bar, before what was lost;
// the option passes the choice to the reader.
TEST(ReadLetter, APartReadInAnotherCodeThanItsLabelIsTold) {
    struct Case {
        const char* name;
        bool trust;
        bool lost;
        std::string label;
        std::string message;
    } cases[] = {
        {"told", false, false, "windows-1251",
         W("Часть письма (строка 2) помечена как windows-1251, но написана и прочитана в коде "
           "Koi-8."_w)},
        {"told before the losses", false, true, "windows-1251",
         W("Часть письма (строка 2) помечена как windows-1251, но написана и прочитана в коде "
           "Koi-8. Неверных байтов: 1 (0xFF). Первый: строка 3, позиция 1."_w)},
        {"a label of any bytes shows as printable ASCII", false, false, "a b\x01\xD0",
         W("Часть письма (строка 2) помечена как a?b??, но написана и прочитана в коде "
           "Koi-8."_w)},
        {"the label trusted", true, false, "windows-1251", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.reader.lines = {{"From: a@b", {}}, {"text", {}}};
        if (c.lost) f.reader.lines.push_back({"?", {{0, 0xFF, LossKind::IllFormed}}});
        f.reader.relabelBefore = 1;
        f.reader.label = c.label;
        f.m.state.InputFileName = "/mail.eml";
        f.m.state.options.unpacking = Unpacking::Mail;
        f.m.state.options.trustCharset = c.trust;
        ReadResult r;
        EXPECT_EQ(mnuReadClick(f.m.s, std::nullopt, true, &r), ReadOutcome::Completed);
        EXPECT_EQ(f.reader.seenTrust, c.trust);
        EXPECT_EQ(r.relabelled.parts, c.trust ? 0 : 1);
        EXPECT_EQ(f.m.window.message.bytes, c.message);
    }
}

TEST(ReadLetter, WhatIsNoLetterLeavesTheViewsEmptyWithANotice) {
    struct Case {
        const char* name;
        bool withReader;
    } cases[] = {{"the reader says no", true}, {"no letter reader in the program", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.reader.lines = {{"dropped", {}}};
        f.reader.isMail = false;
        if (!c.withReader) f.m.s.letters = nullptr;
        f.m.text.append("old line");
        f.m.state.InputFileName = "/mail.eml";
        f.m.state.options.unpacking = Unpacking::Mail;
        ReadResult r;
        EXPECT_EQ(mnuReadClick(f.m.s, std::nullopt, true, &r), ReadOutcome::Failed);
        EXPECT_EQ(r.status, ReadStatus::NotMail);
        EXPECT_EQ(f.m.text.count(), 0);
        EXPECT_EQ(f.m.hex.count(), 0);
        ASSERT_EQ(f.m.dialogs.notices.size(), 1u);
        EXPECT_EQ(f.m.dialogs.notices[0].text, W("Файл /mail.eml: не похоже на письмо"_w));
        EXPECT_EQ(f.m.dialogs.notices[0].kind, NoticeKind::Error);
        // The file stays chosen, to be read again without the unpacking.
        EXPECT_EQ(f.m.state.InputFileName, "/mail.eml");
        EXPECT_FALSE(f.m.window.busyCursor);
    }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A header is looked for before the letter reader gets the file: a letter's fields may be of any
// length, while a file whose first lines are no header is given up without being held whole.
TEST(ReadLetter, AHeaderOfLongFieldsIsStillALetter) {
    auto times = [](std::string_view piece, std::size_t n) {
        std::string out;
        for (std::size_t k = 0; k < n; ++k) out += piece;
        return out;
    };
    const std::size_t twoMiB = std::size_t{2} << 20;
    struct Case {
        const char* name;
        std::string file;
        bool letter;
    };
    const Case cases[] = {
        {"a field of 2 MiB", "From: a@b\nSubject: " + std::string(twoMiB, 'x') + "\n\nbody\n",
         true},
        {"2 MiB of folded lines", "To: a@b,\r\n" + times(" c@d,\r\n", twoMiB / 7) + "\r\nbody",
         true},
        {"an mbox whose first letter has a long field",
         "From a@b Sat Jan  1 00:00:00 2000\nSubject: " + std::string(twoMiB, 'x') + "\n\nbody\n",
         true},
        {"a line of another kind, then the empty line", "Subject: x\nno field here\n\nbody\n",
         true},
        {"lines of another kind past 1 MiB", "Subject: x\n" + times("no field here\n", twoMiB / 14),
         false},
        {"no field's name first", "no letter: at all\n\nbody\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.files.add("/mail.eml", c.file);
        f.reader.lines = {{"line", {}}};
        const ReadResult r = f.read();
        EXPECT_EQ(r.status, c.letter ? ReadStatus::Completed : ReadStatus::NotMail);
        // The reader gets the whole file, or is not asked at all.
        EXPECT_EQ(f.reader.seen.size(), c.letter ? c.file.size() : 0u);
    }
}

}  // namespace
}  // namespace engine
