/*
 * Checks the write command from the menu call down to the bytes in the target. A MemorySession
 * stands for the running program: a test sets its lines, state and queued dialog answers, calls
 * the command through Write, and then looks at the outcome, the caption, the notices and the file.
 * RecordingFiles replaces the file system where block sizes or raw bytes matter, and ScratchDir
 * gives real files where replacing or preserving a target matters. The later tests cover refusals
 * and failures, after which the text must still count as changed.
 */
#include "write_command.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "io_error.h"
#include "memory_session.h"
#include "read_command.h"

namespace engine {
namespace {

using namespace std::string_literals;
using testing::MemorySession;
using testing::ReadAll;
using testing::ScratchDir;
using testing::W;

// Records every block write instead of touching the disk.
class RecordingFiles : public FileSystem {
  public:
    // The size of each writeBlock call in order, which shows how the output was cut; the joined
    // bytes alone would not.
    std::vector<std::size_t> blocks;
    std::string bytes;
    // Set by commit alone, so bytes that were written but not committed can be told apart.
    bool committed = false;

    // Gives no input, so a session built on this class can write but not read.
    std::unique_ptr<InputFile> openForReading(const std::string&) override { return nullptr; }
    std::unique_ptr<OutputFile> createForWriting(const std::string&) override {
        return std::make_unique<Output>(*this);
    }

  private:
    class Output : public OutputFile {
      public:
        // Keeps a reference to its maker, which must therefore outlive it. The tests declare files
        // before the session, so it is destroyed after it.
        explicit Output(RecordingFiles& files) : files_(files) {}
        void writeBlock(const std::uint8_t* from, std::size_t n) override {
            files_.blocks.push_back(n);
            files_.bytes.append(reinterpret_cast<const char*>(from), n);
        }
        std::int64_t size() override { return static_cast<std::int64_t>(files_.bytes.size()); }
        void commit() override { files_.committed = true; }

      private:
        RecordingFiles& files_;
    };
};

void SetLines(MemorySession& m, const std::vector<std::string>& lines) {
    // Clearing first makes the given lines the whole text; an empty string is still a line and
    // produces a line end.
    m.text.clear();
    for (const auto& l : lines) m.text.append(l);
}

WriteOutcome Write(MemorySession& m, WriteCode code, const std::string& name,
                   LineEnds ends = LineEnds::Dos) {
    m.state.options.lineEnds = ends;
    // The answer has to be queued before the click, because the command asks for the name while it
    // runs. An empty name acts as a cancel.
    m.dialogs.outputAnswers.push_back(name);
    return mnuWriteClick(m.s, code);
}

TEST(WriteCommand, DefaultOutputName) {
    struct Case {
        std::string input;
        WriteCode code;
        std::string expected;
    };
    // Only a last extension of .koi, .dos, .win or .lat in small letters is replaced; otherwise
    // the new one is appended. So a.Koi becomes a.Koi.dos, and a.win.txt keeps both its parts. A
    // dot in a folder name does not count: /t.koi/a gives /t.koi/a.dos.
    const Case cases[] = {
        {"/t/a.koi", WriteCode::Dos, "/t/a.dos"},
        {"/t/a.dos", WriteCode::Dos, "/t/a.dos"},
        {"/t/A.KOI", WriteCode::Dos, "/t/A.KOI.dos"},
        {"/t/a.Koi", WriteCode::Dos, "/t/a.Koi.dos"},
        {"/t/a.txt", WriteCode::Dos, "/t/a.txt.dos"},
        {"/t.x/a", WriteCode::Dos, "/t.x/a.dos"},
        {"/t.koi/a", WriteCode::Dos, "/t.koi/a.dos"},
        {"", WriteCode::Dos, ".dos"},
        {"/t/a.win.txt", WriteCode::Koi8, "/t/a.win.txt.koi"},
        {"/t/a.lat", WriteCode::Windows, "/t/a.win"},
        {"/t/a.win", WriteCode::Latin, "/t/a.lat"},
        {"/t/a.", WriteCode::Koi8, "/t/a..koi"},
        {"a.koi", WriteCode::Latin, "a.lat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(DefaultOutputName(c.input, c.code), c.expected);

        // The command offers it as the start name.
        MemorySession m;
        m.state.InputFileName = c.input;
        SetLines(m, {"x"});
        // No answer is queued, so the dialog cancels. The offered name is recorded in startNames,
        // while OutputFileName ends up empty.
        EXPECT_EQ(mnuWriteClick(m.s, c.code), WriteOutcome::Cancelled);
        EXPECT_EQ(m.dialogs.startNames, std::vector<std::string>{c.expected});
        EXPECT_TRUE(m.state.OutputFileName.empty());
    }
}

TEST(WriteCommand, LineEndsAndTheCaption) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        LineEnds ends;
        std::string file;
    };
    // Line ends are terminators, not separators: the three lines a, empty and b give 3 + 2 + 3 = 8
    // bytes with CR LF and 5 with LF.
    const Case cases[] = {
        {"one empty line, CR LF", {""}, LineEnds::Dos, "\r\n"},
        {"one empty line, LF", {""}, LineEnds::Unix, "\n"},
        {"every line ends, the last too", {"a", "", "b"}, LineEnds::Dos, "a\r\n\r\nb\r\n"},
        {"every line ends, LF", {"a", "", "b"}, LineEnds::Unix, "a\n\nb\n"},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySession m;
        SetLines(m, c.lines);
        std::string out = dir.file("out.dos");
        ASSERT_EQ(Write(m, WriteCode::Dos, out, c.ends), WriteOutcome::Written);
        EXPECT_EQ(ReadAll(out), c.file);
        // The size shown is the size of the written file, line ends included, not the length of
        // the text in memory.
        EXPECT_EQ(m.window.caption(), W("Файл "_w) + out + W(" записан в коде Dos   (размер: "_w) +
                                          std::to_string(c.file.size()) + W(" байт)"_w));
        EXPECT_EQ(m.state.OutputFileName, out);
        // The cases share one folder, so from the second on the target already exists and is
        // replaced without leaving a second entry.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dos"});
    }
}

TEST(WriteCommand, ConvertsEveryByteAndFlattensYo) {
    struct Case {
        const char* what;
        WriteCode code;
        std::string line;
        std::string written;
    };
    const std::string yolka = W("Ёлка ёж"_w);
    // The lines hold Windows bytes, and the conversion is done while writing. Ё loses its dots in
    // all four codes, Windows included, so that case is no plain copy. In Latin a letter may
    // become two: Жук is 3 bytes in memory and Zhuk is 4 in the file, so the output can be longer
    // than the line.
    const Case cases[] = {
        {"Windows", WriteCode::Windows, yolka, W("Елка еж"_w)},
        {"DOS", WriteCode::Dos, yolka, "\x85\xAB\xAA\xA0 \xA5\xA6"s},
        {"KOI-8", WriteCode::Koi8, yolka, "\xE5\xCC\xCB\xC1 \xC5\xD6"s},
        {"Latin", WriteCode::Latin, yolka, "Elka ezh"},
        {"Latin pairs", WriteCode::Latin, W("Жук"_w), "Zhuk"},
        {"Latin signs", WriteCode::Latin, W("Объём"_w), "Ob'em"},
        {"Latin two-letter forms", WriteCode::Latin, W("Щука, Юля, эхо, ЧАЙ"_w),
         "Scuka, Julja, jexo, ChAJ"},
        {"DOS: Windows bytes that are no letters stay", WriteCode::Dos, "\xAB x \xBB\x80"s,
         "\xAB x \xBB\x80"s},
        {"KOI-8: the whole alphabet", WriteCode::Koi8, W("АЯая"_w), "\xE1\xF1\xC1\xD1"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFiles files;
        MemorySession m(files);
        SetLines(m, {c.line});
        ASSERT_EQ(Write(m, c.code, "out", LineEnds::Unix), WriteOutcome::Written);
        EXPECT_EQ(files.bytes, c.written + "\n");
        EXPECT_EQ(m.text.line(0), c.line);  // the view is not changed
    }
}

TEST(WriteCommand, NumberingPrefixIsStripped) {
    RecordingFiles files;
    MemorySession m(files);
    m.state.NumberLines = true;
    // The prefix is cut by length, 9 characters, whether it ends in : or >. "12345678" has only 8,
    // so nothing of it is left and the line comes out empty, as do the empty line and the bare
    // prefix. Each still writes its line end.
    SetLines(m, {"000007 : abc", "000008 > " + std::string(251, 'x'), "12345678", "", "000009 : "});
    ASSERT_EQ(Write(m, WriteCode::Windows, "out", LineEnds::Unix), WriteOutcome::Written);
    EXPECT_EQ(files.bytes, "abc\n" + std::string(251, 'x') + "\n\n\n\n");
}

TEST(WriteCommand, BlockWrites) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        WriteCode code;
        std::vector<std::size_t> blocks;
    };
    // Together exactly one block of 250000 bytes, the edge at which a final flush has nothing left
    // to write.
    const std::vector<std::string> exact(2500, std::string(99, 'a'));  // 2500 × 100 bytes with LF
    std::vector<std::string> oneMore = exact;
    oneMore.push_back("");
    // Blocks are filled to the last byte, without regard to lines or letter pairs. In the Latin
    // case 83333 lines of "zh" and LF take 249999 bytes, so the first block ends with a 'z' and
    // the second starts with its 'h'.
    const Case cases[] = {
        {"exactly 250000 bytes: one block, the flush writes nothing",
         exact,
         WriteCode::Windows,
         {250000}},
        {"250001 bytes: a block and a flush of 1", oneMore, WriteCode::Windows, {250000, 1}},
        {"1 byte: only the flush", {""}, WriteCode::Windows, {1}},
        {"Latin pairs count twice: 125000 × 3 bytes",
         std::vector<std::string>(125000, W("ж"_w)),
         WriteCode::Latin,
         {250000, 125000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingFiles files;
        MemorySession m(files);
        SetLines(m, c.lines);
        ASSERT_EQ(Write(m, c.code, "out", LineEnds::Unix), WriteOutcome::Written);
        EXPECT_EQ(files.blocks, c.blocks);
        std::size_t total = 0;
        for (auto b : c.blocks) total += b;
        EXPECT_EQ(files.bytes.size(), total);
        EXPECT_TRUE(files.committed);
        // The caption has to show the sum over all blocks, not the size of the last one.
        EXPECT_TRUE(
            m.window.caption().ends_with(W("(размер: "_w) + std::to_string(total) + W(" байт)"_w)));
    }
}

TEST(WriteCommand, AfterAWrite) {
    ScratchDir dir;
    MemorySession m;
    SetLines(m, {"one", "two"});
    // The selection, the hint, the changed flag and the hex view are set up beforehand so that the
    // checks below can tell what a write resets and what it leaves alone.
    m.text.markSelected(1);
    m.text.setHint("text hint");
    m.state.TextChanged = true;
    m.state.CurrentView = kHexView;
    // The old content is longer than the 10 new bytes, so a write that failed to shorten the file
    // would leave a tail behind.
    std::string out = dir.write("a.win", "old content that is longer than the new one\n");
    ASSERT_EQ(Write(m, WriteCode::Windows, out), WriteOutcome::Written);
    EXPECT_EQ(ReadAll(out), "one\r\ntwo\r\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.win"});  // no temporary file left
    EXPECT_FALSE(m.state.TextChanged);
    EXPECT_EQ(m.state.CurrentView, kTextView);
    EXPECT_FALSE(m.window.gaugeVisible);
    EXPECT_FALSE(m.window.busyCursor);
    EXPECT_EQ(m.window.caption(),
              W("Файл "_w) + out + W(" записан в коде Windows   (размер: 10 байт)"_w));
    EXPECT_EQ(m.text.hint(), "text hint");
    EXPECT_EQ(m.selection(), (std::vector<bool>{false, true}));
    EXPECT_EQ(m.state.WriteCodeItem, WriteCode::Windows);
}

TEST(WriteCommand, WritesOverTheFileItRead) {
    ScratchDir dir;
    std::string path = dir.write("k.txt", "\xF0\xD2\xC9\xD7\xC5\xD4\n"s);  // "Привет" in KOI-8
    MemorySession m;
    m.state.InputFileName = path;
    ASSERT_EQ(mnuReadClick(m.s, ReadCode::Koi8), ReadOutcome::Completed);
    // Input and output are the same path here, so the write must take its text from memory and not
    // from the file it replaces.
    ASSERT_EQ(Write(m, WriteCode::Dos, path, LineEnds::Unix), WriteOutcome::Written);
    EXPECT_EQ(ReadAll(path), "\x8F\xE0\xA8\xA2\xA5\xE2\n"s);
    ASSERT_EQ(mnuReadClick(m.s, ReadCode::Dos), ReadOutcome::Completed);
    // The second read replaces the lines of the first one; otherwise the word would appear twice.
    EXPECT_EQ(m.lines(), std::vector<std::string>{W("Привет"_w)});
}

TEST(WriteCommand, NothingToWriteAndCancel) {
    ScratchDir dir;
    MemorySession m;
    m.state.InputFileName = dir.file("in.koi");
    m.state.TextChanged = true;
    // This answer must stay unused: with no lines, the command stops before it asks for a name.
    m.dialogs.outputAnswers.push_back(dir.file("never"));
    EXPECT_EQ(mnuWriteClick(m.s, WriteCode::Dos), WriteOutcome::NothingToWrite);
    ASSERT_EQ(m.dialogs.notices.size(), 1u);
    EXPECT_EQ(m.dialogs.notices[0].text, "Нечего писать!!!"_w);
    EXPECT_EQ(m.dialogs.notices[0].kind, NoticeKind::Confirmation);
    EXPECT_TRUE(m.dialogs.startNames.empty());  // no name was asked for
    // The default name is already stored when the command finds nothing to write, whereas the
    // cancel below empties it. The chosen code is kept in both cases.
    EXPECT_EQ(m.state.OutputFileName, dir.file("in.dos"));
    EXPECT_EQ(m.state.options.writeCode, WriteCode::Dos);

    SetLines(m, {"x"});
    // The unused answer is still queued and would be taken as the file name, so it has to go for
    // the dialog to cancel.
    m.dialogs.outputAnswers.clear();
    EXPECT_EQ(mnuWriteClick(m.s, WriteCode::Latin), WriteOutcome::Cancelled);
    EXPECT_TRUE(m.state.OutputFileName.empty());
    EXPECT_EQ(m.state.options.writeCode, WriteCode::Latin);
    EXPECT_EQ(m.state.WriteCodeItem, WriteCode::Latin);
    EXPECT_TRUE(m.state.TextChanged);
    // Still the one notice from the empty text: a cancel shows none.
    EXPECT_EQ(m.dialogs.notices.size(), 1u);
    EXPECT_TRUE(dir.entries().empty());
}

TEST(WriteCommand, TargetsThatCannotBeWrittenAreLeftAlone) {
    const std::string old = "old content\n";
    struct Case {
        const char* what;
        std::function<std::string(const ScratchDir&)> prepare;  // gives the target's name
    };
    const Case cases[] = {
        {"a read-only file",
         [&](const ScratchDir& d) {
             // Replacing a file by renaming needs write permission on the folder only, so mode
             // 0444 would not prevent it. The refusal has to come from a check of the target
             // itself.
             std::string p = d.write("ro.txt", old);
             ::chmod(p.c_str(), 0444);
             return p;
         }},
        {"a folder",
         [](const ScratchDir& d) {
             std::filesystem::create_directory(d.file("sub"));
             return d.file("sub");
         }},
        {"a missing folder", [](const ScratchDir& d) { return d.file("missing/out.txt"); }},
        {"an empty name", [](const ScratchDir&) { return std::string(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::string target = c.prepare(dir);
        // Taken after prepare, so the read-only file or the subfolder belongs to the expected
        // entries and a leftover temporary file would show up.
        std::vector<std::string> entriesBefore = dir.entries();
        MemorySession m;
        SetLines(m, {"new"});
        m.state.TextChanged = true;
        WriteOutcome outcome = Write(m, WriteCode::Koi8, target);
        EXPECT_EQ(dir.entries(), entriesBefore);
        EXPECT_TRUE(m.state.TextChanged);
        if (target.empty()) {  // the dialog's empty answer is a cancel
            EXPECT_EQ(outcome, WriteOutcome::Cancelled);
            continue;
        }
        EXPECT_EQ(outcome, WriteOutcome::CannotOpen);
        ASSERT_EQ(m.dialogs.notices.size(), 1u);
        EXPECT_EQ(m.dialogs.notices[0].text, W("Увы, не могу открыть файл "_w) + target);
        EXPECT_EQ(m.dialogs.notices[0].kind, NoticeKind::Error);
        // Only the read-only file has old content to compare; the folder and the missing path have
        // none.
        if (std::filesystem::is_regular_file(target)) {
            EXPECT_EQ(ReadAll(target), old);
        }
    }
}

// A code that is only read (BESM-6) has no write table: the write refuses before it opens
// anything, where it once followed the missing table.
TEST(WriteCommand, ACodeThatIsOnlyReadIsNotWritten) {
    RecordingFiles files;
    MemorySession m(files);
    // The text is not empty, so the refusal below can only come from the code.
    SetLines(m, {"text"});
    WriteSettings settings;
    settings.path = "out";
    settings.code = Code::Besm6;
    const WriteResult r = WriteDocument(m.s, settings);
    // The refusal arrives as a status with a reason, not as an exception, unlike the failures
    // during writing further down.
    EXPECT_EQ(r.status, WriteStatus::CannotOpen);
    EXPECT_EQ(r.reason, "the code besm cannot be written");
    EXPECT_TRUE(files.bytes.empty());
    EXPECT_FALSE(files.committed);
}

// A write that fails midway (here: the file-size limit) leaves the old target whole. The limit
// is set in a child process so that this process keeps none.
TEST(WriteCommand, WriteFailingMidwayLeavesTheOldTargetIntact) {
    struct Case {
        const char* what;
        std::size_t lineLength;
        int lines;
    };
    // A line is 999 bytes and LF, so 1000 in all. 3 lines stay below the 250000-byte block and
    // reach the file only in the final flush; 400 lines fill a block first.
    const Case cases[] = {
        {"fails in the flush", 999, 3},          // 3000 bytes, one flush
        {"fails in the first block", 999, 400},  // 400000 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string old(1500, 'o');
        std::string target = dir.write("target.txt", old);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Files written by the child may not grow past 1000 bytes, less than either case
            // needs. The hard limit is lowered too, and an ordinary process cannot raise that
            // again.
            rlimit limit{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Without this the signal would kill the child at the limit. Ignored, it lets the
            // write call return an error, which the engine turns into IoError.
            std::signal(SIGXFSZ, SIG_IGN);
            MemorySession m;
            SetLines(m, std::vector<std::string>(static_cast<std::size_t>(c.lines),
                                                 std::string(c.lineLength, 'n')));
            m.state.TextChanged = true;
            // A failed expectation in the child would not reach the parent's test result, so the
            // findings travel as bits of the exit status: 1 for a gauge or busy cursor left on, 2
            // for the wrong view, 4 for a lost changed flag. The child leaves through _exit, which
            // skips destructors and the flushing of output buffers copied from the parent.
            int status = 0;
            try {
                Write(m, WriteCode::Windows, target, LineEnds::Unix);
                status = 10;  // the failure went unnoticed
            } catch (const IoError&) {
                if (m.window.gaugeVisible || m.window.busyCursor) status |= 1;
                if (m.state.CurrentView != kTextView) status |= 2;
                if (!m.state.TextChanged) status |= 4;
            }
            ::_exit(status);
        }
        int status = 0;
        // Waiting comes first, so that the target and the folder are checked only after the child
        // has finished with them.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadAll(target), old);
        // The partial output must be gone as well, not just kept apart from the target.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"target.txt"});
    }
}

TEST(WriteCommand, DevicePathsAreWrittenDirectly) {
    MemorySession m;
    SetLines(m, {"abc", "d"});
    // A device must not be replaced by an ordinary file. The 8 bytes, abc and d with CR LF each,
    // have to be counted while writing, since /dev/null keeps nothing that could be measured.
    ASSERT_EQ(Write(m, WriteCode::Windows, "/dev/null"), WriteOutcome::Written);
    EXPECT_TRUE(m.window.caption().ends_with(W("(размер: 8 байт)"_w)));

    // The successful write above cleared the flag, so it is set again to show that a failure
    // leaves it alone.
    m.state.TextChanged = true;
    // /dev/full opens normally and then fails writes for lack of space, so the error comes after
    // the opening and is thrown instead of being returned as CannotOpen.
    EXPECT_THROW(Write(m, WriteCode::Windows, "/dev/full"), IoError);
    EXPECT_TRUE(m.state.TextChanged);
    EXPECT_FALSE(m.window.gaugeVisible);
}

}  // namespace
}  // namespace engine
