// The read as a document operation, where its input is not an ordinary file: streams without a
// size, files that shrink after they were opened, and memory that runs out.

#include <gtest/gtest.h>

#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "block_file.h"
#include "codes.h"
#include "cp1251.h"
#include "document.h"
#include "hex_rows.h"
#include "io_error.h"
#include "line_text.h"
#include "memory_files.h"
#include "memory_session.h"
#include "read_command.h"

namespace engine {
namespace {

using testing::MemorySession;
using testing::W;

// One input whose reported size and real content are set apart, handed out in pieces.
class OddFiles : public FileSystem {
  public:
    std::string content;
    std::int64_t reportedSize = -1;  // -1: a stream
    std::size_t piece = 7;           // bytes per read request at most (a pipe's pace)

    std::unique_ptr<InputFile> openForReading(const std::string&) override {
        return std::make_unique<Input>(*this);
    }
    std::unique_ptr<OutputFile> createForWriting(const std::string&) override { return nullptr; }

  private:
    class Input : public InputFile {
      public:
        explicit Input(OddFiles& f) : f_(f) {}
        std::size_t readBlock(std::uint8_t* into, std::size_t max) override {
            // "Fewer only at the end": a short piece is followed by more until max is reached.
            std::size_t got = 0;
            while (got < max && pos_ < f_.content.size()) {
                std::size_t n = std::min({max - got, f_.piece, f_.content.size() - pos_});
                std::memcpy(into + got, f_.content.data() + pos_, n);
                pos_ += n;
                got += n;
            }
            return got;
        }
        std::int64_t size() override { return f_.reportedSize; }

      private:
        OddFiles& f_;
        std::size_t pos_ = 0;
    };
};

ReadSettings Settings(Code code = Code::Windows, Unpacking unpacking = Unpacking::None,
                      bool fastPath = true) {
    ReadSettings s;
    s.path = "/dev/stdin";
    s.code = code;
    s.unpacking = unpacking;
    s.fastPath = fastPath;
    return s;
}

TEST(ReadDocument, StreamIsReadToItsEndAndItsSizeIsWhatItGave) {
    const std::string text = "first\r\nвторая\r\nthird"_w.data();
    for (bool fastPath : {true, false}) {
        SCOPED_TRACE(fastPath ? "fast loop" : "general loop");
        OddFiles files;
        files.content = W("first\r\nвторая\r\nthird"_w);
        MemorySession m(files);
        ReadResult r = ReadDocument(m.s, Settings(Code::Windows, Unpacking::None, fastPath));
        EXPECT_EQ(r.status, ReadStatus::Completed);
        EXPECT_EQ(r.fileBytes, static_cast<std::int64_t>(files.content.size()));
        EXPECT_EQ(m.lines(), (std::vector<std::string>{"first", W("вторая"_w), "third"}));
        const std::string size = W("(размер: "_w) + std::to_string(files.content.size());
        EXPECT_NE(m.text.hint().find(size), std::string::npos) << m.text.hint();
        EXPECT_NE(m.hex.hint().find(size), std::string::npos);
        EXPECT_NE(std::find(m.report().begin(), m.report().end(),
                            W("Размер : "_w) + std::to_string(files.content.size()) + W(" байт"_w)),
                  m.report().end());
    }
}

TEST(ReadDocument, AStreamThatGivesNothingIsEmptyAndChangesNothing) {
    OddFiles files;
    MemorySession m(files);
    m.text.append("kept");
    m.state.InputFileName = "/dev/stdin";
    EXPECT_EQ(mnuReadClick(m.s, Code::Dos), ReadOutcome::Failed);
    ASSERT_EQ(m.dialogs.notices.size(), 1u);
    EXPECT_EQ(m.dialogs.notices[0].text, W("Файл /dev/stdin пустой!"_w));
    EXPECT_EQ(m.lines(), std::vector<std::string>{"kept"});
}

// A file that reports a size but gives no byte (cut short after it was opened): no loop may hand
// out a byte it did not read.
TEST(ReadDocument, AFileThatShrankToNothingGivesNoByte) {
    struct Case {
        const char* what;
        Code code;
        Unpacking unpacking;
        bool fastPath;
    };
    const Case cases[] = {
        {"fast loop", Code::Windows, Unpacking::None, true},
        {"general loop", Code::Windows, Unpacking::None, false},
        {"Latin look-ahead", Code::Latin, Unpacking::None, true},
        {"quoted-printable", Code::Koi8, Unpacking::QuotedPrintable, true},
        {"UTF-8", Code::Utf8, Unpacking::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OddFiles files;
        files.reportedSize = 10;
        MemorySession m(files);
        // A read before leaves the block buffer holding bytes.
        ReadResult r = ReadDocument(m.s, Settings(c.code, c.unpacking, c.fastPath));
        EXPECT_EQ(r.status, ReadStatus::Completed);
        EXPECT_EQ(r.fileBytes, 0);
        EXPECT_EQ(m.text.count(), 0);
        EXPECT_EQ(m.hex.data.rowCount(), 0);
        EXPECT_EQ(m.bytesCounted(), 0);
    }
}

// A size far beyond memory is no reason to fail: nothing is set aside for it in advance.
TEST(ReadDocument, AHugeReportedSizeReservesNothing) {
    OddFiles files;
    files.content = "a short text\n";
    files.reportedSize = std::int64_t{1} << 50;
    MemorySession m(files);
    ReadResult r = ReadDocument(m.s, Settings());
    EXPECT_EQ(r.status, ReadStatus::Completed);
    EXPECT_EQ(m.lines(), std::vector<std::string>{"a short text"});
    EXPECT_EQ(m.window.gaugeMax, std::int64_t{1} << 50);
}

// Running out of memory mid-read is an error with a clear message; the views let go of what
// they held and the window is put back as between commands.
TEST(ReadDocument, RunningOutOfMemoryIsAnErrorThatFreesTheViews) {
    struct Starving : MemorySession {
        using MemorySession::MemorySession;
    };
    class StarvingText : public MemoryTextView {
      public:
        void appendLine(LineText text) override {
            if (count() == 2) throw std::bad_alloc();
            MemoryTextView::appendLine(text);
        }
    };
    testing::ScratchDir dir;
    const std::string path = dir.write("big.txt", "one\ntwo\nthree\nfour\n");
    MemorySession m;
    StarvingText text;
    Session s{m.state, m.block, text, m.hex, m.help, m.window, m.dialogs};
    ReadSettings settings = Settings();
    settings.path = path;
    try {
        ReadDocument(s, settings);
        ADD_FAILURE() << "the failure went unnoticed";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "Not enough memory to hold 19 bytes of " + path);
    }
    EXPECT_EQ(text.count(), 0);
    EXPECT_EQ(m.hex.data.rowCount(), 0);
    EXPECT_FALSE(m.window.gaugeVisible);
    EXPECT_FALSE(m.window.busyCursor);
}

// Without unpacking the hex view shows the file's own pages. A file cut short by another
// program while it is shown must not bring the program down: the rows keep their places, the
// lost bytes read as zeros, and the view can tell that the file changed.
TEST(ReadDocument, AFileCutWhileItsHexViewIsShownGivesZerosAndSaysSo) {
    testing::ScratchDir dir;
    std::string text;
    // Big enough to be mapped rather than copied.
    for (int i = 0; text.size() < (3u << 20); ++i) text += "line " + std::to_string(i) + "\r\n";
    const std::string path = dir.write("shown.txt", text);
    for (Code code : {Code::Windows, Code::Latin, Code::Utf8}) {
        SCOPED_TRACE(std::string(CodeOf(code).name));
        MemorySession m;
        ReadSettings settings = Settings(code);
        settings.path = path;
        ASSERT_EQ(ReadDocument(m.s, settings).status, ReadStatus::Completed);
        const HexRows& rows = m.hex.data;
        const std::string firstRow = rows.row(0);
        ASSERT_EQ(::truncate(path.c_str(), 100), 0);
        std::string all;
        for (std::int64_t i = 0; i < rows.rowCount(); ++i) rows.appendRow(i, all);
        EXPECT_EQ(rows.row(0), firstRow);
        EXPECT_EQ(rows.row(rows.rowCount() / 2).substr(10, 12), "00 00 00 00 ");
        EXPECT_TRUE(rows.sourceShrank());
        dir.write("shown.txt", text);
    }
}

// A classic read in the Windows code keeps every byte, so a view that can may keep the lines
// of a mapped file as places in it; another one-byte code's lines are the file seen through its
// table. They must be the lines a copying view gets, marks and all,
// whatever CRs lie inside lines or at the edge of a block, and whether or not the lines are
// numbered; and a file cut afterwards must read as zeros and say so, not bring the program down.
// A line's characters as UTF-8, whichever form it is held in.
std::string AsUtf8(LineText line) {
    return line.wide() ? std::string(line.bytes()) : Cp1251ToUtf8(line.bytes());
}

std::vector<std::string> LinesAsUtf8(const MemorySession& m) {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < m.text.count(); ++i) out.push_back(AsUtf8(m.text.lineText(i)));
    return out;
}

// By the true rules the same goes for the Windows code (a byte it lacks widens the line) and for
// UTF-8, whose kept lines are held in UTF-8: the same characters as a copying read gives, and
// nothing copied, whatever ill-formed bytes, CRs, marks and widened lines the file holds. A file
// this big has its statistics' byte counts made beside the read: they are every byte's still.
TEST(ReadDocument, TrueLinesKeptInTheFileHoldTheCharactersACopyGives) {
    testing::ScratchDir dir;
    struct Case {
        Code code;
        std::string (*line)(int);
    };
    const Case cases[] = {
        {Code::Windows,
         [](int i) {
             std::string l = "line " + std::to_string(i) + W(" строка"_w);
             if (i % 101 == 0) l += "\x98";  // no character: the line widens
             if (i % 89 == 0) l += "\rinside";
             return l;
         }},
        {Code::Utf8,
         [](int i) {
             std::string l = "line " + std::to_string(i) + " строка ё №";
             if (i % 101 == 0) l += "\xF0\x9F\x98";  // cut short: one U+FFFD, as long
             if (i % 103 == 0) l += "\xFF";
             if (i % 89 == 0) l += "\rinside";
             if (i % 97 == 0) l += " 漢字 😀";
             return l;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CodeOf(c.code).name));
        std::string text = c.code == Code::Utf8 ? "\xEF\xBB\xBF" : "";
        for (int i = 0; text.size() < (5u << 20); ++i) text += c.line(i) + (i % 3 ? "\r\n" : "\n");
        text.replace(kBlockSize - 1, 2, "\r\n");
        text.replace(2 * kBlockSize - 1, 2, "\rx");
        text.replace(3 * kBlockSize - 2, 4, "\r\r\n");
        const std::string path = dir.write("kept.txt", text);
        ReadSettings settings = Settings(c.code);
        settings.path = path;
        settings.rules = Rules::True;
        // The byte-at-a-time loop is the reference for both.
        MemorySession general, copied, kept;
        kept.text.keepsFileLines = true;
        ReadSettings byteLoop = settings;
        byteLoop.fastPath = false;
        const ReadResult r = ReadDocument(general.s, byteLoop);
        const ReadResult a = ReadDocument(copied.s, settings);
        const ReadResult b = ReadDocument(kept.s, settings);
        ASSERT_EQ(r.status, ReadStatus::Completed);
        EXPECT_EQ(a.status, r.status);
        EXPECT_EQ(b.status, r.status);
        EXPECT_EQ(LinesAsUtf8(copied), LinesAsUtf8(general));
        EXPECT_EQ(LinesAsUtf8(kept), LinesAsUtf8(general));
        EXPECT_EQ(a.losses.counts, r.losses.counts);
        EXPECT_EQ(b.losses.counts, r.losses.counts);
        EXPECT_LT(kept.text.lines.liveBytes(), text.size() / 20);
        std::array<std::int64_t, 256> counts{};
        for (char ch : text) ++counts[static_cast<std::uint8_t>(ch)];
        EXPECT_EQ(r.byteCounts, counts);
        EXPECT_EQ(a.byteCounts, counts);
        EXPECT_EQ(b.byteCounts, counts);
    }
}

// A big file read by the true rules is copied ahead of the read by a thread that also counts
// its bytes; the read of the same bytes held in memory, which has no such thread, is the
// reference: the same lines, status and counts, also where the read looks at the first bytes
// before it starts (UTF-16's mark) or stops early (no text).
TEST(ReadDocument, TheReadAheadGivesWhatAPlainReadGives) {
    testing::ScratchDir dir;
    std::string utf16 = "\xFF\xFE";
    for (int i = 0; utf16.size() < (5u << 20); ++i)
        for (char c : "line " + std::to_string(i) + "\r\n") utf16 += {c, '\0'};
    std::string binary = "text\n";
    while (binary.size() < (5u << 20)) binary += std::string(1000, '\0') + "\x01\x02\n";
    std::string lines;
    for (int i = 0; lines.size() < (4u << 20) + 1; ++i) lines += "line " + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        Code code;
        const std::string& text;
        ReadStatus status;
    } cases[] = {
        {"utf16", Code::Utf16, utf16, ReadStatus::Completed},
        {"no text", Code::Windows, binary, ReadStatus::NotText},
        {"just past the size that reads ahead", Code::Windows, lines, ReadStatus::Completed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadSettings settings = Settings(c.code);
        settings.rules = Rules::True;
        settings.path = dir.write("ahead.txt", c.text);
        MemoryFileSystem memory;
        memory.add("in", c.text);
        MemorySession onDisk, inMemory(memory);
        const ReadResult a = ReadDocument(onDisk.s, settings);
        settings.path = "in";
        const ReadResult b = ReadDocument(inMemory.s, settings);
        EXPECT_EQ(b.status, c.status);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.fileBytes, b.fileBytes);
        EXPECT_EQ(a.byteCounts, b.byteCounts);
        EXPECT_EQ(LinesAsUtf8(onDisk), LinesAsUtf8(inMemory));
    }
}

TEST(ReadDocument, LinesKeptInTheFileAreTheLinesACopyGives) {
    testing::ScratchDir dir;
    std::string text = "From: a@b\r\nContent-Type: text/plain; charset=koi8-r\r\n\r\n";
    for (int i = 0; text.size() < (3u << 20); ++i) {
        text += "line " + std::to_string(i) + W(" строка"_w);
        if (i % 97 == 0) text += std::string(600, 'L');  // past the split length
        if (i % 89 == 0) text += "\rinside";
        text += i % 3 == 0 ? "\n" : "\r\n";
    }
    // CRs on the last byte of a block: ending a line, and inside one.
    text.replace(kBlockSize - 1, 2, "\r\n");
    text.replace(2 * kBlockSize - 1, 2, "\rx");
    text.replace(3 * kBlockSize - 1, 3, "\r\r\n");
    text += "no line end at the end";
    const std::string path = dir.write("kept.txt", text);
    // KOI-8 and DOS: the file's bytes seen through their tables.
    for (Code code : {Code::Windows, Code::Koi8, Code::Dos})
    for (bool numerate : {false, true}) {
        SCOPED_TRACE(std::string(CodeOf(code).name) + (numerate ? " numbered" : " plain"));
        ReadSettings settings = Settings(code);
        settings.path = path;
        settings.numerate = numerate;
        MemorySession copied, kept;
        kept.text.keepsFileLines = true;
        const ReadResult a = ReadDocument(copied.s, settings);
        const ReadResult b = ReadDocument(kept.s, settings);
        ASSERT_EQ(a.status, ReadStatus::Completed);
        ASSERT_EQ(b.status, ReadStatus::Completed);
        EXPECT_EQ(kept.lines(), copied.lines());
        EXPECT_EQ(kept.selection(), copied.selection());
        EXPECT_EQ(b.losses.counts, a.losses.counts);
        if (numerate) continue;
        EXPECT_LT(kept.text.lines.liveBytes(), text.size() / 20);
        // Lines seen through a table were translated when looked at above, and keep that text.
        if (code == Code::Windows) {
            ASSERT_EQ(::truncate(path.c_str(), 100), 0);
            const std::int64_t middle = kept.text.count() / 2;
            EXPECT_EQ(kept.text.line(middle), std::string(kept.text.line(middle).size(), '\0'));
            EXPECT_TRUE(kept.text.lines.fileShrank());
            dir.write("kept.txt", text);
        }
    }
}

// The Windows code's lines are taken a run at a time; the text test, the split of long lines
// and CRs must come out as the byte-by-byte loop gives them.
TEST(ReadDocument, WindowsLinesTakenWholeAreTheLinesTheByteLoopGives) {
    auto lines = [](std::size_t length, int count, std::string_view end) {
        std::string text;
        for (int i = 0; i < count; ++i) text += std::string(length, 'a' + i % 26) + std::string(end);
        return text;
    };
    const std::string cases[] = {
        lines(199, 3000, "\n"),        // text: one LF per 200 bytes
        lines(240, 3000, "\n"),        // no text: too few LFs
        lines(240, 3000, "\r\n"),
        lines(20, 20000, "\r") + "x",  // lines ended by CR alone
        lines(300, 2000, "\r\r\n"),
        "one line without an end",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        MemoryFileSystem files;
        files.add("in", text);
        ReadSettings settings = Settings();
        settings.path = "in";
        MemorySession fast(files), slow(files);
        const ReadResult a = ReadDocument(fast.s, settings);
        settings.fastPath = false;
        const ReadResult b = ReadDocument(slow.s, settings);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(fast.lines(), slow.lines());
    }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// What a read or a write told of its progress.
struct Told : ReadProgress, WriteProgress {
    std::vector<std::string> events;
    std::int64_t last = -1;
    bool backwards = false;
    void started(std::int64_t size, std::int64_t max) override {
        events.push_back("started " + std::to_string(size) + " " + std::to_string(max));
    }
    void started(std::int64_t lines) override { events.push_back("started " + std::to_string(lines)); }
    void reached(std::int64_t position) override {
        backwards = backwards || position < last;
        last = position;
    }
    void certainlyText() override { events.push_back("certainly text"); }
};

// The read and the write need no window, no dialogs and no state: what they found is in their
// result, what they did is told through the progress.
TEST(DocumentOperations, ReadAndWriteWithoutASession) {
    MemoryFileSystem files;
    files.add("in", "Content-Type: text/plain; charset=koi8-r\n" + W("Привет"_w) + "\n\x98\n");
    BlockFile block(files);
    MemoryTextView text;
    MemoryHexView hex;
    Told told;
    ReadSinks sinks{text, hex, told};
    const ReadResult r = ReadText(block, {.path = "in", .rules = Rules::True}, sinks);
    EXPECT_EQ(r.status, ReadStatus::Completed);
    EXPECT_EQ(r.fileSize, 50);
    EXPECT_EQ(r.byteCounts['\n'], 3);
    EXPECT_EQ(r.maxLineLength, 40);
    EXPECT_EQ(r.headerLines, 1);
    ASSERT_EQ(r.headerTexts.size(), 1u);
    EXPECT_NE(r.headerTexts[0].find("charset=koi8-r"), std::string::npos);
    EXPECT_EQ(r.losses.count(LossKind::Undefined), 1);
    EXPECT_EQ(told.events, (std::vector<std::string>{"started 50 50", "certainly text"}));
    EXPECT_FALSE(told.backwards);
    ASSERT_EQ(text.count(), 3);
    EXPECT_TRUE(text.isSelected(0));

    // A file that cannot be read tells nothing.
    Told none;
    ReadSinks noSinks{text, hex, none};
    EXPECT_EQ(ReadText(block, {.path = "missing"}, noSinks).status, ReadStatus::CannotOpen);
    EXPECT_TRUE(none.events.empty());

    Told written;
    const WriteResult w =
        WriteText(block, {.path = "out", .code = Code::Utf8, .lineEnds = LineEnds::Unix,
                          .rules = Rules::True},
                  text, false, written);
    EXPECT_EQ(w.status, WriteStatus::Written);
    EXPECT_EQ(*files.find("out"),
              "Content-Type: text/plain; charset=koi8-r\nПривет\n\u0098\n");
    EXPECT_EQ(written.events, std::vector<std::string>{"started 3"});
    EXPECT_EQ(written.last, 3);
}

}  // namespace
}  // namespace engine
