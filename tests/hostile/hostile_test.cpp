// Hostile inputs and outputs, each through the real recode-cli and through the engine commands
// with in-memory views: what the user is told, the exit status, and that no file changes that
// should not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "block_file.h"
#include "cp1251.h"
#include "io_error.h"
#include "memory_files.h"
#include "memory_ports.h"
#include "read_command.h"
#include "session.h"
#include "temp_folder.h"
#include "write_command.h"

namespace {

namespace fs = std::filesystem;
using engine::operator""_w;

using TempDir = hostile::TempFolder;
using hostile::ReadFile;
using hostile::WriteFile;

struct CliResult {
    int status = -1;  // the exit status; -1 when killed by the watchdog or a signal
    std::string out, err;
};

// Runs recode-cli with a watchdog: a command that hangs is killed and reported as status -1.
// beforeExec runs in the child (a resource limit, for example).
CliResult RunCli(const std::vector<std::string>& args,
                 const std::function<void()>& beforeExec = {}) {
    TempDir io;
    const std::string outPath = io / "stdout", errPath = io / "stderr";
    pid_t pid = ::fork();
    if (pid == 0) {
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, STDIN_FILENO);
        if (beforeExec) beforeExec();
        std::vector<char*> argv;
        std::string program = RECODE_CLI;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    CliResult r;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "recode-cli did not finish: it hangs";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

// One run's state and in-memory views over a chosen file system.
struct Engine : engine::MemorySession {
    using engine::MemorySession::MemorySession;

    engine::ReadOutcome read(const std::string& name,
                             engine::ReadCode code = engine::ReadCode::Windows) {
        state.InputFileName = name;
        return engine::mnuReadClick(s, code);
    }
    engine::WriteOutcome write(const std::string& name,
                               engine::WriteCode code = engine::WriteCode::Windows) {
        dialogs.outputAnswers.push_back(name);
        return engine::mnuWriteClick(s, code);
    }
    std::string lastNotice() const {
        return dialogs.notices.empty() ? std::string() : dialogs.notices.back().text;
    }
};

std::string Utf8(std::string_view cp1251) {
    return engine::MessageToUtf8(cp1251);
}

const std::string kCannotOpen = std::string("Увы, не могу открыть файл "_w);

// ---- Reading -------------------------------------------------------------------------------

struct HostileInput {
    const char* what;
    std::function<std::string(const TempDir&)> make;  // returns the path to read
    engine::ReadOutcome outcome;
    int cliStatus;
    // The notice, given the path; empty when none is expected.
    std::function<std::string(const std::string&)> notice;
};

std::string OpenFailure(const std::string& path) {
    return kCannotOpen + path;
}
std::string EmptyFile(const std::string& path) {
    return std::string("Файл "_w) + path + std::string(" пустой!"_w);
}

const std::string kText = std::string("first line\r\nвторая строка\n"_w) + "third\n";

const HostileInput kHostileInputs[] = {
    {"a directory", [](const TempDir& d) { return d.path(); }, engine::ReadOutcome::Failed, 1,
     OpenFailure},
    {"a missing file", [](const TempDir& d) { return d / "no such file"; },
     engine::ReadOutcome::Failed, 1, OpenFailure},
    {"a FIFO without a writer",
     [](const TempDir& d) {
         std::string p = d / "fifo";
         ::mkfifo(p.c_str(), 0600);
         return p;
     },
     engine::ReadOutcome::Failed, 1, EmptyFile},
    {"an unreadable file",
     [](const TempDir& d) {
         std::string p = d / "locked";
         WriteFile(p, kText);
         ::chmod(p.c_str(), 0);
         return p;
     },
     // root reads it all the same
     ::geteuid() == 0 ? engine::ReadOutcome::Completed : engine::ReadOutcome::Failed,
     ::geteuid() == 0 ? 0 : 1,
     [](const std::string& p) { return ::geteuid() == 0 ? std::string() : OpenFailure(p); }},
    {"a name with blanks, a newline and bytes that are not UTF-8",
     [](const TempDir& d) {
         std::string p = d / std::string("a b\nc\xFF\xC0\xE9.txt");
         WriteFile(p, kText);
         return p;
     },
     engine::ReadOutcome::Completed, 0, [](const std::string&) { return std::string(); }},
};

TEST(HostileInputs, EngineGivesTheNoticeAndKeepsTheViews) {
    for (const auto& c : kHostileInputs) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = c.make(dir);
        Engine e;
        e.text.append("kept line");
        const auto outcome = e.read(path);
        EXPECT_EQ(outcome, c.outcome);
        const std::string notice = c.notice(path);
        if (notice.empty()) {
            EXPECT_TRUE(e.dialogs.notices.empty()) << e.lastNotice();
        } else {
            ASSERT_EQ(e.dialogs.notices.size(), 1u);
            EXPECT_EQ(e.dialogs.notices[0].text, notice);
            EXPECT_EQ(e.dialogs.notices[0].kind, engine::NoticeKind::Error);
        }
        if (outcome == engine::ReadOutcome::Failed) {
            EXPECT_EQ(e.text.count(), 1) << "a failed read leaves the views alone";
            EXPECT_TRUE(e.state.InputFileName.empty());
        } else {
            ASSERT_EQ(e.text.count(), 3);
            EXPECT_EQ(e.text.line(1), "вторая строка"_w);
            EXPECT_NE(e.text.hint().find(path), std::string::npos)
                << "the hint names the file byte for byte";
        }
    }
}

TEST(HostileInputs, CliPrintsTheNoticeAndExits) {
    for (const auto& c : kHostileInputs) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = c.make(dir);
        const CliResult r = RunCli({"view", path});
        EXPECT_EQ(r.status, c.cliStatus) << r.err;
        const std::string notice = c.notice(path);
        if (notice.empty()) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out, "first line\nвторая строка\nthird\n");
        } else {
            // The notice, then the system's reason where the file could not be opened.
            const std::string first = Utf8(notice) + "\n";
            EXPECT_TRUE(r.err == first || (r.err.starts_with(first + "recode-cli: ") &&
                                           std::count(r.err.begin(), r.err.end(), '\n') == 2))
                << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
}

// Three blocks of short lines: the first block reads fine, the second fails as a disk error
// would.
void AddFailingSecondBlock(engine::MemoryFileSystem& files, const std::string& name) {
    std::string bytes(3 * engine::kBlockSize, 'x');
    for (std::size_t i = 49; i < bytes.size(); i += 50) bytes[i] = '\n';
    files.add(name, std::move(bytes));
    files.failingRead = 1;
}

TEST(HostileInputs, ReadFailingMidwayRaisesAndLeavesTheWindowUsable) {
    for (bool fastPath : {true, false}) {
        SCOPED_TRACE(fastPath ? "fast path" : "general loop");
        engine::MemoryFileSystem files;
        AddFailingSecondBlock(files, "bad.txt");
        Engine e(files);
        e.state.InputFileName = "bad.txt";
        try {
            engine::mnuReadClick(e.s, engine::ReadCode::Windows, fastPath);
            ADD_FAILURE() << "the failing block read went unnoticed";
        } catch (const engine::IoError& err) {
            EXPECT_STREQ(err.what(), "Cannot read bad.txt: Input/output error");
        }
        EXPECT_FALSE(e.window.gaugeVisible);
        EXPECT_FALSE(e.window.busyCursor);
        EXPECT_TRUE(e.text.look.visible);
        EXPECT_TRUE(e.hex.look.visible);
        EXPECT_NE(e.state.CurrentView, engine::kGauge);
        EXPECT_FALSE(e.state.enabled.write) << "a broken-off read is no completed read";
        EXPECT_TRUE(e.dialogs.notices.empty());

        // The same session reads a good file afterwards.
        TempDir dir;
        WriteFile(dir / "good.txt", kText);
        Engine after;
        EXPECT_EQ(after.read(dir / "good.txt"), engine::ReadOutcome::Completed);
    }
}

// 2.5 GiB, sparse: only zeros, so the not-a-text test stops the read after its first block, and
// the size shows in the hints and the report without wrapping at 2^31 or 2^32.
TEST(HostileInputs, HugeSparseFileKeepsItsSize) {
    constexpr std::int64_t kHuge = 2684354560;
    TempDir dir;
    const std::string path = dir / "huge.bin";
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, kHuge), 0);
        ::close(fd);
    }
    Engine e;
    EXPECT_EQ(e.read(path), engine::ReadOutcome::NotText);
    const std::string sizeText =
        std::string("(размер: "_w) + "2684354560" + std::string(" байт)"_w);
    EXPECT_NE(e.text.hint().find(sizeText), std::string::npos) << Utf8(e.text.hint());
    EXPECT_NE(e.hex.hint().find(sizeText), std::string::npos);
    EXPECT_EQ(e.window.gaugeMax, kHuge);
    const auto marker = static_cast<std::size_t>(e.state.StatisticsLine);
    ASSERT_GT(e.help.lines.size(), marker + 2);
    EXPECT_EQ(e.help.lines[marker + 2], std::string("Размер : 2684354560 байт"_w));

    // The classic rules stop at the text test; the true rules would count every byte.
    const CliResult r = RunCli({"stats", "--classic", path});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("Размер : 2684354560 байт\n"), std::string::npos) << r.out.substr(0, 200);
    EXPECT_EQ(fs::file_size(path), static_cast<std::uintmax_t>(kHuge)) << "reading never writes";
}

// ---- Writing -------------------------------------------------------------------------------

const std::string kOld = "old content\n";

struct HostileOutput {
    const char* what;
    std::function<std::string(const TempDir&)> make;  // returns the output path
    engine::WriteOutcome outcome;                     // when no error is raised
    const char* error;                                // the IoError text, or nullptr for none
    int cliStatus;
    bool fileUnchanged;  // the target (when a file) keeps kOld
};

const HostileOutput kHostileOutputs[] = {
    {"a directory", [](const TempDir& d) { return d.path(); }, engine::WriteOutcome::CannotOpen,
     nullptr, 1, false},
    {"a read-only file",
     [](const TempDir& d) {
         std::string p = d / "ro.txt";
         WriteFile(p, kOld);
         ::chmod(p.c_str(), 0444);
         return p;
     },
     engine::WriteOutcome::CannotOpen, nullptr, 1, true},
    {"a path in a missing folder", [](const TempDir& d) { return d / "missing/out.txt"; },
     engine::WriteOutcome::CannotOpen, nullptr, 1, false},
    {"a symbolic-link loop",
     [](const TempDir& d) {
         ::symlink("loop", (d / "loop").c_str());
         return d / "loop";
     },
     engine::WriteOutcome::CannotOpen, nullptr, 1, false},
    {"/dev/full", [](const TempDir&) { return std::string("/dev/full"); },
     engine::WriteOutcome::Written, "Cannot write /dev/full: No space left on device", 1, false},
    {"a name with blanks, a newline and bytes that are not UTF-8",
     [](const TempDir& d) { return d / std::string("out put\n\xFF\xC0.txt"); },
     engine::WriteOutcome::Written, nullptr, 0, false},
};

std::string WrittenText() {
    return std::string("first line\r\nвторая строка\r\nthird\r\n"_w);
}

TEST(HostileOutputs, EngineGivesTheNoticeOrError) {
    for (const auto& c : kHostileOutputs) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "in.txt", kText);
        const std::string out = c.make(dir);
        const auto before = dir.entries();
        Engine e;
        ASSERT_EQ(e.read(dir / "in.txt"), engine::ReadOutcome::Completed);
        if (c.error) {
            try {
                e.write(out);
                ADD_FAILURE() << "the failing write went unnoticed";
            } catch (const engine::IoError& err) {
                EXPECT_STREQ(err.what(), c.error);
            }
            EXPECT_FALSE(e.window.gaugeVisible);
            EXPECT_FALSE(e.window.busyCursor);
        } else {
            EXPECT_EQ(e.write(out), c.outcome);
        }
        if (c.outcome == engine::WriteOutcome::CannotOpen) {
            ASSERT_EQ(e.dialogs.notices.size(), 1u);
            EXPECT_EQ(e.lastNotice(), kCannotOpen + out);
            EXPECT_EQ(e.dialogs.notices[0].kind, engine::NoticeKind::Error);
            EXPECT_EQ(dir.entries(), before) << "no file was made or left behind";
        }
        if (c.fileUnchanged) {
            EXPECT_EQ(ReadFile(out), kOld);
        }
        if (c.outcome == engine::WriteOutcome::Written && !c.error) {
            EXPECT_EQ(ReadFile(out), WrittenText());
            EXPECT_NE(e.window.caption().find(out), std::string::npos);
        }
    }
}

TEST(HostileOutputs, CliPrintsTheNoticeOrErrorAndExits) {
    for (const auto& c : kHostileOutputs) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "in.txt", kText);
        const std::string out = c.make(dir);
        const auto before = dir.entries();
        const CliResult r = RunCli({"convert", "--to", "win", "-o", out, dir / "in.txt"});
        EXPECT_EQ(r.status, c.cliStatus) << r.err;
        if (c.error) {
            EXPECT_EQ(r.err, std::string("recode-cli: ") + c.error + "\n");
        } else if (c.outcome == engine::WriteOutcome::CannotOpen) {
            EXPECT_TRUE(r.err.starts_with(Utf8(kCannotOpen + out) + "\nrecode-cli: ")) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
            EXPECT_EQ(dir.entries(), before);
        }
        if (c.fileUnchanged) {
            EXPECT_EQ(ReadFile(out), kOld);
        }
        if (c.cliStatus == 0) {
            EXPECT_EQ(ReadFile(out), WrittenText());
            const std::string size = std::to_string(WrittenText().size());
            EXPECT_NE(r.err.find(" записан в коде Windows   (размер: " + size + " байт)"),
                      std::string::npos)
                << r.err;
        }
    }
}

// A write beyond RLIMIT_FSIZE fails with an error (SIGXFSZ ignored, as the CLI does itself), and
// the file it was to replace keeps its old content; nothing is left beside it.
TEST(HostileOutputs, FileSizeLimitStopsTheWriteAndKeepsTheOldFile) {
    constexpr rlim_t kLimit = 1000;
    std::string text;
    for (int i = 0; i < 200; ++i) text += "a line of text that goes over the limit\n";
    auto limit = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit rl{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
    };

    {
        SCOPED_TRACE("engine, in a child");
        TempDir dir;
        WriteFile(dir / "in.txt", text);
        WriteFile(dir / "out.txt", kOld);
        pid_t pid = ::fork();
        if (pid == 0) {
            limit();
            Engine e;
            if (e.read(dir / "in.txt") != engine::ReadOutcome::Completed) ::_exit(10);
            try {
                e.write(dir / "out.txt");
            } catch (const engine::IoError& err) {
                ::_exit(std::string(err.what()).find("File too large") != std::string::npos ? 0
                                                                                            : 11);
            }
            ::_exit(12);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: read failed, 11: other error, 12: no error";
        EXPECT_EQ(ReadFile(dir / "out.txt"), kOld);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt"}));
    }
    {
        SCOPED_TRACE("recode-cli");
        TempDir dir;
        WriteFile(dir / "in.txt", text);
        WriteFile(dir / "out.txt", kOld);
        const CliResult r =
            RunCli({"convert", "--to", "dos", "-o", dir / "out.txt", dir / "in.txt"}, limit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "recode-cli: Cannot write " + (dir / "out.txt") + ": File too large\n");
        EXPECT_EQ(ReadFile(dir / "out.txt"), kOld);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt"}));
    }
}

// ---- Terminals -----------------------------------------------------------------------------

// What a terminal would act on in UTF-8 output: a C0 byte but TAB and LF, DEL, or a C1 code
// point (C2 80-C2 9F).
// U+0098, the text's own 0x98, is let through: the view keeps every byte, and that control can
// at most hide what follows on some terminals, not act on them.
std::string TerminalControlIn(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F ||
            (b == 0xC2 && next >= 0x80 && next < 0xA0 && next != 0x98))
            return "byte " + std::to_string(b) + " at " + std::to_string(i) +
                   " in: " + std::string(utf8.substr(0, 200));
    }
    return {};
}

const std::string kSetTitle = "\x1b]2;owned\x07";
// Lines that would clear the screen, ring, set the title and move the cursor; long enough that
// a write of it meets a 1000-byte file size limit.
std::string ControlText() {
    std::string line = "a\x1b[2J\x07\x7f\x01" + kSetTitle + "\x9b" + "b\tc\x08\r\n";
    std::string text;
    while (text.size() < 3000) text += line;
    return text;
}

struct TerminalCase {
    const char* what;
    std::function<std::vector<std::string>(const TempDir&)> args;  // text.txt holds ControlText()
    int status;
    std::function<void()> beforeExec = {};
};

void LimitFileSize() {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &rl);
}

const TerminalCase kTerminalCases[] = {
    {"view",
     [](const TempDir& d) {
         return std::vector<std::string>{"view", d / "text.txt"};
     },
     0},
    {"hex",
     [](const TempDir& d) {
         return std::vector<std::string>{"hex", d / "text.txt"};
     },
     0},
    {"stats",
     [](const TempDir& d) {
         return std::vector<std::string>{"stats", d / "text.txt"};
     },
     0},
    {"stats names a file whose name sets the title",
     [](const TempDir& d) {
         WriteFile(d / ("t" + kSetTitle), "text\n");
         return std::vector<std::string>{"stats", d / ("t" + kSetTitle)};
     },
     0},
    {"a notice names a missing file whose name sets the title",
     [](const TempDir& d) {
         return std::vector<std::string>{"view", d / ("m" + kSetTitle)};
     },
     1},
    {"a notice names a file whose UTF-8 name holds a C1 control",
     [](const TempDir& d) {
         return std::vector<std::string>{"view", d / "m\xC2\x9B"
                                                     "2J"};
     },
     1},
    {"the written message names the output",
     [](const TempDir& d) {
         return std::vector<std::string>{"convert",     "--to", "dos", "-o", d / ("o" + kSetTitle),
                                         d / "text.txt"};
     },
     0},
    {"an error names the output",
     [](const TempDir& d) {
         return std::vector<std::string>{"convert",     "--to", "dos", "-o", d / ("o" + kSetTitle),
                                         d / "text.txt"};
     },
     1, LimitFileSize},
};

// The same control bytes in lines long enough that the true rules still find the file a text.
std::string ControlTextInProse() {
    const std::string prose(1000, 'x');
    std::string text;
    for (std::size_t at = 0; at < 3000; at += 1000) text += prose + ControlText().substr(0, 40) + "\n";
    return text;
}

TEST(HostileTerminal, NoControlByteReachesTheTerminal) {
    for (const bool classic : {true, false})
    for (const auto& c : kTerminalCases) {
        SCOPED_TRACE(std::string(c.what) + (classic ? ", classic" : ", true rules"));
        TempDir dir;
        WriteFile(dir / "text.txt", classic ? ControlText() : ControlTextInProse());
        std::vector<std::string> args = c.args(dir);
        if (classic) args.insert(args.begin() + 1, "--classic");
        const CliResult r = RunCli(args, c.beforeExec);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_FALSE(r.out.empty() && r.err.empty()) << "it printed nothing to check";
        EXPECT_EQ(TerminalControlIn(r.out), "");
        EXPECT_EQ(TerminalControlIn(r.err), "");
    }
}

TEST(HostileTerminal, ControlsShowAsSymbolsAndRawKeepsThem) {
    TempDir dir;
    WriteFile(dir / "text.txt", "a\x1b[2J\x07\x7f\tb\n");
    EXPECT_EQ(RunCli({"view", "--classic", dir / "text.txt"}).out,
              "a\u241B[2J\u2407\u2421\tb\n");
    EXPECT_EQ(RunCli({"view", "--classic", "--raw", dir / "text.txt"}).out,
              "a\x1b[2J\x07\x7f\tb\n");
    // A line the true rules hold in UTF-8: its C1 controls show as U+FFFD, but U+0098, which
    // the Windows code holds too.
    const std::string prose(300, 'x');
    WriteFile(dir / "wide.txt", prose + "\xE2\x88\x9E\x1b[2J\xC2\x9B\xC2\x98\n");
    EXPECT_EQ(RunCli({"view", "--from", "utf8", dir / "wide.txt"}).out,
              prose + "\u221E\u241B[2J\uFFFD\u0098\n");
    EXPECT_EQ(RunCli({"view", dir / ("m" + kSetTitle)}).err,
              Utf8(kCannotOpen) + dir / "m\u241B]2;owned\u2407" +
                  "\nrecode-cli: No such file or directory\n");
}

}  // namespace
