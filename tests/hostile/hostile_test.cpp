// Hostile inputs and outputs, each through the real perekod-cli and through the engine commands
// with in-memory views: what the user is told, the exit status, and that no file changes that
// should not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "batch_convert.h"
#include "block_file.h"
#include "cli_options.h"
#include "cp1251.h"
#include "file_commands.h"
#include "folder_files.h"
#include "io_error.h"
#include "memory_files.h"
#include "memory_ports.h"
#include "notices.h"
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

// Runs `body` in a child whose standard output and error are kept, with a watchdog: a child
// that hangs is killed and reported as status -1. `body` ends the child itself.
CliResult RunInChild(const std::function<void()>& body) {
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
        body();
        ::_exit(127);
    }
    CliResult r;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "perekod-cli did not finish: it hangs";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

// Runs perekod-cli (`program`) with a watchdog. beforeExec runs in the child (a resource limit,
// for example).
CliResult RunCli(const std::vector<std::string>& args, const std::function<void()>& beforeExec = {},
                 const std::string& program = RECODE_CLI) {
    return RunInChild([&] {
        if (beforeExec) beforeExec();
        std::vector<char*> argv;
        std::string path = program;
        argv.push_back(path.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
    });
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
    // perekod-cli's notice, where it is not the window's.
    std::function<std::string(const std::string&)> cliNotice = {};
};

std::string OpenFailure(const std::string& path) {
    return kCannotOpen + path;
}
std::string EmptyFile(const std::string& path) {
    return std::string("Файл "_w) + path + std::string(" пустой!"_w);
}

const std::string kText = std::string("first line\r\nвторая строка\n"_w) + "third\n";

std::string NoNotice(const std::string&) {
    return {};
}

// A FIFO in d whose writer comes after `delay`, once a reader is there, and writes `bytes`. It
// gives up after a few seconds without a reader, or once the FIFO is gone.
std::string FifoWrittenLater(const TempDir& d, std::string bytes, std::chrono::milliseconds delay) {
    const std::string path = d / "fifo";
    ::mkfifo(path.c_str(), 0600);
    std::thread([path, bytes = std::move(bytes), delay] {
        std::this_thread::sleep_for(delay);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::fcntl(fd, F_SETFL, 0);
                (void)!::write(fd, bytes.data(), bytes.size());
                ::close(fd);
                return;
            }
            if (errno != ENXIO) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }).detach();
    return path;
}

const HostileInput kHostileInputs[] = {
    {"a directory", [](const TempDir& d) { return d.path(); }, engine::ReadOutcome::Failed, 1,
     OpenFailure},
    {"a missing file", [](const TempDir& d) { return d / "no such file"; },
     engine::ReadOutcome::Failed, 1, OpenFailure},
    {"a FIFO whose writer writes nothing",
     [](const TempDir& d) { return FifoWrittenLater(d, "", std::chrono::milliseconds(0)); },
     engine::ReadOutcome::Failed, 1, EmptyFile},
    // The window waits for no writer: it would hang. perekod-cli waits, as cat does.
    {"a FIFO whose writer comes later",
     [](const TempDir& d) { return FifoWrittenLater(d, kText, std::chrono::seconds(1)); },
     engine::ReadOutcome::Failed, 0, EmptyFile, NoNotice},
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
        const std::string notice = (c.cliNotice ? c.cliNotice : c.notice)(path);
        if (notice.empty()) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out, "first line\nвторая строка\nthird\n");
        } else {
            // The notice, then the system's reason where the file could not be opened.
            const std::string first = Utf8(notice) + "\n";
            EXPECT_TRUE(r.err == first || (r.err.starts_with(first + "perekod-cli: ") &&
                                           std::count(r.err.begin(), r.err.end(), '\n') == 2))
                << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
}

// A file that another program cuts short after it was opened: its size says more than it then
// gives. Every way of reading notices it; perekod-cli says so, exits 1 and writes nothing.
TEST(HostileInputs, AFileCutShortWhileReadIsNamedAndNotWritten) {
    std::string text;
    while (text.size() < 5 * engine::kBlockSize / 2) text += kText;
    const std::vector<std::string> cases[] = {
        {"--classic"},
        {"--classic", "--from", "koi"},
        {"--classic", "--from", "utf8"},
        {"--from", "win"},
        {"--from", "koi"},
        {"--from", "utf8"},
        {"--unpack", "qp"},
        {"--from", "auto"},
    };
    for (const auto& options : cases) {
        for (const bool cut : {true, false}) {
            SCOPED_TRACE(options.back() + (cut ? ", cut short" : ", whole"));
            engine::MemoryFileSystem files;
            files.add("in.txt", text, static_cast<std::int64_t>(text.size()) + (cut ? 4096 : 0));
            std::vector<std::string> args = {"convert", "--to", "utf8", "-o", "out.txt", "in.txt"};
            args.insert(args.begin() + 1, options.begin(), options.end());
            const cli::ParseResult parsed = cli::ParseCommandLine(args);
            ASSERT_EQ(parsed.error, "");
            std::string said;
            const int status = cli::ConvertFile(
                parsed.options, "in.txt", "out.txt",
                [&said](std::string_view line) { said += Utf8(line) + "\n"; }, {.files = &files});
            const std::string cutSaid =
                "perekod-cli: in.txt was cut short while it was read; nothing was written\n";
            EXPECT_EQ(status, cut ? 1 : 0) << said;
            EXPECT_EQ(said.find(cutSaid) != std::string::npos, cut) << said;
            EXPECT_EQ(files.find("out.txt") != nullptr, !cut);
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
            EXPECT_EQ(r.err, std::string("perekod-cli: ") + c.error + "\n");
        } else if (c.outcome == engine::WriteOutcome::CannotOpen) {
            EXPECT_TRUE(r.err.starts_with(Utf8(kCannotOpen + out) + "\nperekod-cli: ")) << r.err;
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
        SCOPED_TRACE("perekod-cli");
        TempDir dir;
        WriteFile(dir / "in.txt", text);
        WriteFile(dir / "out.txt", kOld);
        const CliResult r =
            RunCli({"convert", "--to", "dos", "-o", dir / "out.txt", dir / "in.txt"}, limit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "perekod-cli: Cannot write " + (dir / "out.txt") + ": File too large\n");
        EXPECT_EQ(ReadFile(dir / "out.txt"), kOld);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt"}));
    }
}

// ---- Terminals -----------------------------------------------------------------------------

// What a terminal would act on in UTF-8 output: a C0 byte but TAB and LF, DEL, a C1 code point
// (C2 80-C2 9F), or a bidi control that turns the text after it round (E2 80 AA-AE,
// E2 81 A6-A9).
std::string TerminalControlIn(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        const auto third = i + 2 < utf8.size() ? static_cast<unsigned char>(utf8[i + 2]) : 0;
        const bool bidi = b == 0xE2 && ((next == 0x80 && third >= 0xAA && third <= 0xAE) ||
                                        (next == 0x81 && third >= 0xA6 && third <= 0xA9));
        if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F ||
            (b == 0xC2 && next >= 0x80 && next < 0xA0) || bidi)
            return "byte " + std::to_string(b) + " at " + std::to_string(i) +
                   " in: " + std::string(utf8.substr(0, 200));
    }
    return {};
}

const std::string kSetTitle = "\x1b]2;owned\x07";
// Lines that would clear the screen, ring, set the title and move the cursor; long enough that
// a write of it meets a 1000-byte file size limit.
std::string ControlText() {
    std::string line = "a\x1b[2J\x07\x7f\x01" + kSetTitle + "\x9b\x98" + "b\tc\x08\r\n";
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
    // A line the true rules hold in UTF-8: its C1 controls and its bidi controls show as the
    // symbol for a substitute, U+0098 too; a conversion writes them as they are.
    const std::string prose(300, 'x');
    const std::string wide = prose + "\xE2\x88\x9E\x1b[2J\xC2\x9B\xC2\x98 \xE2\x80\xAE"
                             "exe.txt\xE2\x81\xA6\n";
    WriteFile(dir / "wide.txt", wide);
    EXPECT_EQ(RunCli({"view", "--from", "utf8", dir / "wide.txt"}).out,
              prose + "\u221E\u241B[2J\u2426\u2426 \u2426exe.txt\u2426\n");
    EXPECT_EQ(RunCli({"convert", "--from", "utf8", "--to", "utf8", "--lines", "unix", "-o", "-",
                      dir / "wide.txt"})
                  .out,
              wide);
    // So does the Windows code's own 0x98, in a view of either rules.
    WriteFile(dir / "win.txt", "a\x98" "b\n");
    EXPECT_EQ(RunCli({"view", "--classic", dir / "win.txt"}).out, "a\u2426b\n");
    EXPECT_EQ(RunCli({"view", dir / "win.txt"}).out, "a\u2426b\n");
    EXPECT_EQ(RunCli({"view", dir / ("m" + kSetTitle)}).err,
              Utf8(kCannotOpen) + dir / "m\u241B]2;owned\u2407" +
                  "\nperekod-cli: No such file or directory\n");
    // A name's bytes that are no UTF-8 show as what they are, not as Windows-1251 letters.
    EXPECT_EQ(RunCli({"view", dir / "m\xFF\xFE.txt"}).err,
              Utf8(kCannotOpen) + dir / "m\\xff\\xfe.txt" +
                  "\nperekod-cli: No such file or directory\n");
}

// ---- Folders walked, threads refused, attributes, the output ---------------------------------

// In a child: an unprivileged user (nobody), for whom file modes and ACLs hold as they do for
// the users who meet these cases; root passes them. As that user already, nothing changes.
struct Unprivileged {
    uid_t uid = ::geteuid() == 0 ? 65534 : ::geteuid();
    gid_t gid = ::geteuid() == 0 ? 65534 : ::getegid();
    void operator()() const {
        if (::geteuid() != 0) return;
        ::setgroups(0, nullptr);
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    }
};

// A folder the unprivileged user may enter and write in.
void OpenToAll(const std::string& path) {
    ::chmod(path.c_str(), 0777);
}

// Whether the unprivileged user can run `program` (its --version).
bool UnprivilegedCanRun(const std::string& program) {
    return RunCli({"--version"}, Unprivileged(), program).status == 0;
}

// perekod-cli as the unprivileged user can run it: the build's own, or, where that user cannot
// reach it (a clone in root's home, mode 0700), a copy in a folder open to all, made once and
// removed at the end. Empty, with `why`, when neither runs.
std::string CliForUnprivileged(std::string& why) {
    static const std::string reachable = [] {
        if (UnprivilegedCanRun(RECODE_CLI)) return std::string(RECODE_CLI);
        static TempDir copies;
        ::chmod(copies.path().c_str(), 0755);
        const std::string copy = copies / "perekod-cli";
        std::error_code error;
        fs::copy_file(RECODE_CLI, copy, fs::copy_options::overwrite_existing, error);
        ::chmod(copy.c_str(), 0755);
        return !error && UnprivilegedCanRun(copy) ? copy : std::string();
    }();
    if (reachable.empty())
        why = "the unprivileged user (uid " + std::to_string(Unprivileged().uid) +
              ") can run neither " + RECODE_CLI + " nor a copy of it in " +
              fs::temp_directory_path().string() +
              ": a folder on the way or a shared library it needs is closed to that user";
    return reachable;
}

std::size_t FilesUnder(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder)) n += e.is_regular_file();
    return n;
}

// t/ holds a.txt, b.txt and sub/c.txt; o/victim.txt lies outside it.
void MakeVictimAndTree(const TempDir& d) {
    fs::create_directories(d / "t/sub");
    fs::create_directories(d / "o");
    WriteFile(d / "o/victim.txt", "x\n");
    for (const char* name : {"t/a.txt", "t/b.txt", "t/sub/c.txt"}) WriteFile(d / name, kText);
}

// o/ holds `names`, each as it was ("x\n"): nothing was written or made outside the tree.
void ExpectVictimUntouched(const TempDir& d,
                           const std::vector<std::string>& names = {"victim.txt"}) {
    std::vector<std::string> outside;
    for (const auto& e : fs::directory_iterator(d / "o")) outside.push_back(e.path().filename());
    std::sort(outside.begin(), outside.end());
    EXPECT_EQ(outside, names);
    for (const std::string& name : names) EXPECT_EQ(ReadFile(d / ("o/" + name)), "x\n") << name;
}

struct HostileTree {
    const char* what;
    // Makes the tree in d and returns the arguments after "convert --to win".
    std::function<std::vector<std::string>(const TempDir& d)> make;
    std::function<void()> beforeExec;
    int status;
    std::vector<std::string> said;  // lines (or parts of lines) of stderr
    std::function<void(const TempDir& d)> check;
    // Set: the batch runs in a child of the test, and this changes the tree between its walk and
    // its first conversion, as another program could.
    std::function<void(const TempDir& d)> race = {};
};

// perekod-cli's batch convert (`args` from "convert" on) in a child of the test, with `race`
// run between its walk and its first conversion.
CliResult RunBatchRacing(const std::vector<std::string>& args, const std::function<void()>& race) {
    return RunInChild([&] {
        const cli::ParseResult parsed = cli::ParseCommandLine(args);
        ::_exit(parsed.error.empty() ? cli::RunBatch(parsed.options, race) : 2);
    });
}

const HostileTree kHostileTrees[] = {
    {"a link in the tree to a file outside it is not written through, one given is",
     [](const TempDir& d) {
         fs::create_directories(d / "t");
         fs::create_directories(d / "o");
         WriteFile(d / "o/passwd", "x\n");
         WriteFile(d / "t/a.txt", kText);
         fs::create_symlink("../o/passwd", d / "t/l.txt");
         ::mkfifo((d / "t/fifo").c_str(), 0600);
         return std::vector<std::string>{"--in-place", "-r", d / "t"};
     },
     {}, 0,
     {"perekod-cli: 1 of 3 files converted, 2 skipped as links or special files\n",
      "/t/fifo: skipped: not a regular file\n",
      "/t/l.txt: skipped: a symbolic link, not followed in a folder\n"},
     [](const TempDir& d) {
         EXPECT_EQ(ReadFile(d / "o/passwd"), "x\n");
         EXPECT_EQ(ReadFile(d / "t/a.txt"), WrittenText());
         EXPECT_TRUE(fs::is_symlink(d / "t/l.txt"));
         // Named itself, the link is followed.
         EXPECT_EQ(RunCli({"convert", "--to", "win", "--in-place", d / "t/l.txt"}).status, 0);
         EXPECT_EQ(ReadFile(d / "o/passwd"), "x\r\n");
     }},
    {"an unreadable folder is named; every readable file is converted",
     [](const TempDir& d) {
         OpenToAll(d.path());
         for (const char* name : {"t/a.txt", "t/sub/b.txt", "t/locked/c.txt", "t/z.txt"}) {
             fs::create_directories(fs::path(d / name).parent_path());
             WriteFile(d / name, kText);
         }
         fs::create_directories(d / "out");
         OpenToAll(d / "out");
         ::chmod((d / "t/locked").c_str(), 0);
         return std::vector<std::string>{"-r", "-d", d / "out", d / "t"};
     },
     Unprivileged(), 1,
     {"perekod-cli: 3 of 4 files converted, 1 failed\n", "/t/locked: failed\n",
      "perekod-cli: Permission denied\n"},
     [](const TempDir& d) {
         ::chmod((d / "t/locked").c_str(), 0755);
         EXPECT_EQ(FilesUnder(d / "out"), 3u);
         for (const char* name : {"out/t/a.txt", "out/t/sub/b.txt", "out/t/z.txt"})
             EXPECT_EQ(ReadFile(d / name), WrittenText()) << name;
     }},
    {"threads that cannot start leave the files to the calling thread",
     [](const TempDir& d) {
         OpenToAll(d.path());
         std::vector<std::string> args = {"-j", "32", "-d", d / "out"};
         for (int i = 0; i < 40; ++i) {
             WriteFile(d / ("f" + std::to_string(i)), kText);
             args.push_back(d / ("f" + std::to_string(i)));
         }
         fs::create_directories(d / "out");
         OpenToAll(d / "out");
         return args;
     },
     [] {
         // No process or thread more for the user; the leak check at the end needs a thread.
         Unprivileged()();
         ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
         rlimit one{1, 1};
         ::setrlimit(RLIMIT_NPROC, &one);
     },
     0,
     {"perekod-cli: 31 of 32 threads could not be started (",
      "perekod-cli: 40 of 40 files converted\n"},
     [](const TempDir& d) {
         EXPECT_EQ(FilesUnder(d / "out"), 40u);
         EXPECT_EQ(ReadFile(d / "out/f39"), WrittenText());
     }},
    {"-d: a link already in DIR where a file goes is not written through",
     [](const TempDir& d) {
         MakeVictimAndTree(d);
         fs::create_directories(d / "out/t");
         fs::create_symlink("../../o/victim.txt", d / "out/t/b.txt");
         return std::vector<std::string>{"-r", "-d", d / "out", d / "t"};
     },
     {}, 1,
     {"perekod-cli: 2 of 3 files converted, 1 failed\n",
      "/t/b.txt: failed\n",
      "/out/t/b.txt is a symbolic link; a link in the output folder is not followed, nothing was "
      "written\n"},
     [](const TempDir& d) {
         ExpectVictimUntouched(d);
         EXPECT_TRUE(fs::is_symlink(d / "out/t/b.txt"));
         EXPECT_EQ(ReadFile(d / "out/t/a.txt"), WrittenText());
     }},
    {"-d: a link already in DIR where a folder goes takes no file through it",
     [](const TempDir& d) {
         MakeVictimAndTree(d);
         fs::create_directories(d / "out/t");
         fs::create_symlink("../../o", d / "out/t/sub");
         return std::vector<std::string>{"-r", "-d", d / "out", d / "t"};
     },
     {}, 1,
     {"perekod-cli: 2 of 3 files converted, 1 failed\n",
      "/out/t/sub is a symbolic link; a link in the output folder is not followed"},
     [](const TempDir& d) {
         ExpectVictimUntouched(d);
         EXPECT_EQ(ReadFile(d / "out/t/b.txt"), WrittenText());
     }},
    {"in place: a file swapped for a link out of the tree after the walk is skipped",
     [](const TempDir& d) {
         MakeVictimAndTree(d);
         return std::vector<std::string>{"--in-place", "-r", "-j", "2", d / "t"};
     },
     {}, 0,
     {"perekod-cli: 2 of 3 files converted, 1 skipped as changed meanwhile\n",
      "/t/b.txt: skipped: replaced by another file or a link after its folder was read; left as "
      "it is\n"},
     [](const TempDir& d) {
         ExpectVictimUntouched(d);
         EXPECT_TRUE(fs::is_symlink(d / "t/b.txt"));
         EXPECT_EQ(ReadFile(d / "t/a.txt"), WrittenText());
     },
     [](const TempDir& d) {
         fs::remove(d / "t/b.txt");
         fs::create_symlink("../o/victim.txt", d / "t/b.txt");
     }},
    {"in place: a folder swapped for a link out of the tree after the walk is not entered",
     [](const TempDir& d) {
         MakeVictimAndTree(d);
         WriteFile(d / "o/c.txt", "x\n");
         return std::vector<std::string>{"--in-place", "-r", d / "t"};
     },
     {}, 0,
     {"perekod-cli: 2 of 3 files converted, 1 skipped as changed meanwhile\n",
      "/t/sub/c.txt: skipped: replaced by another file or a link"},
     [](const TempDir& d) {
         ExpectVictimUntouched(d, {"c.txt", "victim.txt"});
         EXPECT_EQ(ReadFile(d / "moved/c.txt"), kText) << "a folder moved away is not followed";
     },
     [](const TempDir& d) {
         fs::rename(d / "t/sub", d / "moved");
         fs::create_symlink("../o", d / "t/sub");
     }},
    {"in place: a file replaced by another after the walk is left as it is",
     [](const TempDir& d) {
         MakeVictimAndTree(d);
         return std::vector<std::string>{"--in-place", "-r", d / "t"};
     },
     {}, 0,
     {"perekod-cli: 2 of 3 files converted, 1 skipped as changed meanwhile\n"},
     [](const TempDir& d) { EXPECT_EQ(ReadFile(d / "t/b.txt"), "another\n"); },
     [](const TempDir& d) {
         WriteFile(d / "t/new", "another\n");
         fs::rename(d / "t/new", d / "t/b.txt");
     }},
    {"-d: an output folder swapped for a link out of DIR after the walk takes no file",
     [](const TempDir& d) {
         MakeVictimAndTree(d);
         return std::vector<std::string>{"-r", "-d", d / "out", d / "t"};
     },
     {}, 1,
     {"perekod-cli: 0 of 3 files converted, 3 failed\n",
      "/out/t is a symbolic link; a link in the output folder is not followed"},
     [](const TempDir& d) { ExpectVictimUntouched(d); },
     [](const TempDir& d) {
         fs::remove_all(d / "out/t");
         fs::create_symlink("../o", d / "out/t");
     }},
};

TEST(HostileTrees, BatchConvertsWhatItMayAndNamesTheRest) {
    std::string why;
    const std::string cli = CliForUnprivileged(why);
    if (cli.empty()) GTEST_SKIP() << why;
    for (const auto& c : kHostileTrees) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::string> args = {"convert", "--to", "win"};
        for (std::string& a : c.make(dir)) args.push_back(std::move(a));
        const CliResult r = c.race ? RunBatchRacing(args, [&] { c.race(dir); })
                                   : RunCli(args, c.beforeExec, cli);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& line : c.said)
            EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        c.check(dir);
    }
}

// A file replaced through its folder: the name is looked at again right before the rename, and a
// link put there meanwhile is neither written through nor replaced.
TEST(HostileTrees, AReplaceLooksAtTheNameAgainBeforeItsRename) {
    TempDir dir;
    WriteFile(dir / "a.txt", kText);
    WriteFile(dir / "victim.txt", "x\n");
    const engine::Folder folder = engine::Folder::Open(dir.path());
    ASSERT_TRUE(folder);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a.txt").c_str(), &st), 0);
    const engine::FileIdentity seen = engine::IdentityOf(st);
    std::unique_ptr<engine::OutputFile> out =
        engine::CreateInFolder(folder, "a.txt", dir / "a.txt", &seen);
    ASSERT_TRUE(out) << std::strerror(errno);
    out->writeBlock(reinterpret_cast<const std::uint8_t*>("new\n"), 4);
    fs::remove(dir / "a.txt");
    fs::create_symlink("victim.txt", dir / "a.txt");
    EXPECT_THROW(out->commit(), engine::FileChanged);
    out.reset();
    EXPECT_EQ(ReadFile(dir / "victim.txt"), "x\n");
    EXPECT_TRUE(fs::is_symlink(dir / "a.txt"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.txt", "victim.txt"}))
        << "no temporary is left";
}

// An access ACL in the form the system keeps it (system.posix_acl_access): the owner rw, the
// user nobody rw, the group r, the mask rw, others r.
std::string AccessAcl(uid_t named) {
    std::string acl;
    auto put = [&acl](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += static_cast<char>(value >> (8 * i));
    };
    put(2, 4);  // the version
    const std::uint32_t kUndefined = 0xFFFFFFFF;
    const std::uint32_t entries[][3] = {{0x01, 6, kUndefined}, {0x02, 6, named},
                                        {0x04, 4, kUndefined}, {0x10, 6, kUndefined},
                                        {0x20, 4, kUndefined}};
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return acl;
}

std::string Attribute(const std::string& path, const char* name) {
    char value[1024];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "(none: " + std::string(std::strerror(errno)) + ")" : std::string(value, n);
}

// --in-place writes a new file that takes the old one's place: it takes the old one's ACL and
// extended attributes too. Without the ACL, the mask's rw in the group bits would become the
// group's own right to write.
TEST(HostileAttributes, InPlaceKeepsTheAclAndExtendedAttributes) {
    TempDir dir;
    OpenToAll(dir.path());
    const std::string file = dir / "a.txt";
    WriteFile(file, kText);
    const Unprivileged nobody;
    const std::string acl = AccessAcl(nobody.uid);
    if (::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(file.c_str(), "user.origin", "mail", 4, 0) != 0)
        GTEST_SKIP() << "this file system keeps no ACL or user attributes: "
                     << std::strerror(errno);
    const std::string keptAcl = Attribute(file, "system.posix_acl_access");
    struct stat before {};
    ::stat(file.c_str(), &before);

    const CliResult r = RunCli({"convert", "--to", "win", "--in-place", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(file), WrittenText());
    EXPECT_EQ(Attribute(file, "system.posix_acl_access"), keptAcl);
    EXPECT_EQ(Attribute(file, "user.origin"), "mail");
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(after.st_mode, before.st_mode);

    // An attribute the user may not set (security.* takes a privilege): the file stays as it
    // was, and the reason is given.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can set the security attribute to keep";
    std::string why;
    const std::string cli = CliForUnprivileged(why);
    if (cli.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(::setxattr(file.c_str(), "security.recode", "x", 1, 0), 0) << std::strerror(errno);
    const CliResult refused =
        RunCli({"convert", "--to", "dos", "--in-place", file}, nobody, cli);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("\n    perekod-cli: Cannot keep the extended attribute "
                               "security.recode of " +
                               file + ": Operation not permitted\n"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFile(file), WrittenText());
    EXPECT_EQ(Attribute(file, "security.recode"), "x");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.txt"}));
}

// Standard output (or -o naming it) open on the input file: every line written would be read
// again, and the file would grow until the disk is full. Refused, as cat refuses it.
TEST(HostileOutputs, InputThatIsTheOutputIsRefused) {
    const std::vector<std::string> commands[] = {
        {"view", "--raw"},
        {"hex"},
        {"convert", "--to", "utf8", "-o", "-"},
        {"convert", "--to", "utf8", "-o", "/dev/stdout"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + " " + command.back());
        TempDir dir;
        const std::string file = dir / "a.txt";
        WriteFile(file, kText);
        std::vector<std::string> args = command;
        args.push_back(file);
        const CliResult r = RunCli(args, [&file] {
            ::dup2(::open(file.c_str(), O_WRONLY | O_APPEND), STDOUT_FILENO);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "perekod-cli: " + file + ": input file is output file\n");
        EXPECT_EQ(ReadFile(file), kText);
    }
    // Another name of the input is replaced once the input was read: that stays a conversion.
    TempDir dir;
    WriteFile(dir / "a.txt", kText);
    EXPECT_EQ(RunCli({"convert", "--to", "win", "-o", dir / "./a.txt", dir / "a.txt"}).status, 0);
    EXPECT_EQ(ReadFile(dir / "a.txt"), WrittenText());
}

// Any output that cannot be written is a failure, the help and the version line too.
TEST(HostileOutputs, AFullStandardOutputFails) {
    TempDir dir;
    WriteFile(dir / "a.txt", kText);
    const std::vector<std::string> commands[] = {
        {"--help"}, {"--version"},         {"detect", dir / "a.txt"}, {"view", dir / "a.txt"},
        {"hex", dir / "a.txt"}, {"stats", dir / "a.txt"},
        {"convert", "--to", "utf8", "-o", "-", dir / "a.txt"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const CliResult r = RunCli(args, [] {
            ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
        });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
}

// Mail unpacking takes the whole file before the letter reader sees it: what cannot start a
// letter, or whose header never ends, is no letter and is not read on.
TEST(HostileInputs, WhatIsNoLetterIsNotReadOn) {
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> make;  // the path to read
        int status;
    };
    const Case cases[] = {
        {"/dev/zero, endless", [](const TempDir&) { return std::string("/dev/zero"); }, 1},
        {"NULs before a header",
         [](const TempDir& d) {
             WriteFile(d / "nul.eml", std::string(100, '\0') + "Subject: x\n\nbody\n");
             return d / "nul.eml";
         },
         1},
        {"2 MiB of header lines without an empty line",
         [](const TempDir& d) {
             std::string lines;
             while (lines.size() < (2u << 20)) lines += "X-Field: a value\n";
             WriteFile(d / "head.eml", "Subject: x\n" + lines + "body\n");
             return d / "head.eml";
         },
         1},
        {"a header of 500 KiB that ends",
         [](const TempDir& d) {
             std::string lines;
             while (lines.size() < (500u << 10)) lines += "X-Field: a value\n";
             WriteFile(d / "long.eml", "Subject: x\n" + lines + "\nbody\n");
             return d / "long.eml";
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = c.make(dir);
        const CliResult r = RunCli({"view", "--unpack", "mail", path});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 1) {
            EXPECT_EQ(r.err, Utf8(engine::NotMailNotice(path)) + "\n");
        } else {
            EXPECT_EQ(r.out, "Subject: x\n\nbody\n");
        }
    }
}

}  // namespace
