// perekod-cli stopped by a signal while it writes: the file it was to replace keeps its old
// content and no temporary file is left beside it, both where the system gives unnamed files
// (O_TMPFILE) and where it does not.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 100000;

using Folder = hostile::TempFolder;
using hostile::ReadFile;
using hostile::WriteFile;

// Makes open(..., O_TMPFILE) fail with EOPNOTSUPP in this process and what it executes, as on a
// file system without unnamed files.
bool RefuseUnnamedFiles() {
    constexpr unsigned kTmpFileBit = O_TMPFILE & ~O_DIRECTORY;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        // The flags' low half (little-endian).
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpFileBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

constexpr int kNoSeccomp = 120;

struct Child {
    bool unnamedFiles = true;
    bool hangupIgnored = false;  // as under nohup
};

pid_t StartConvert(const Folder& dir, const Child& how) {
    const std::string err = dir / "stderr";
    const std::string in = dir / "in.txt", out = dir / "out.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
        if (how.hangupIgnored) ::signal(SIGHUP, SIG_IGN);
        if (!how.unnamedFiles && !RefuseUnnamedFiles()) ::_exit(kNoSeccomp);
        std::vector<std::string> args = {RECODE_CLI, "convert", "--to", "dos", "-o", out, in};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// What the open descriptor of `pid` that leads into `folder` names, other than `input`; empty
// when there is none. An unnamed file shows as "<folder>/#<inode> (deleted)".
std::string OpenFileIn(pid_t pid, const std::string& folder, const std::string& input) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        char link[PATH_MAX];
        ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), link, sizeof link);
        if (n <= 0) continue;
        std::string target(link, static_cast<std::size_t>(n));
        // The target itself is opened only for a moment, to see that it can be written; the
        // temporary is what is looked for.
        if (target.starts_with(folder + "/") && target != input && !target.ends_with("/stderr") &&
            target != folder + "/out.txt") {
            found = target;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// Polls until the child has its temporary open; empty when it ended first.
std::string WaitForTemporary(pid_t pid, const Folder& dir, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return {};
        std::string temp = OpenFileIn(pid, dir.path(), dir / "in.txt");
        if (!temp.empty()) return temp;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ADD_FAILURE() << "perekod-cli opened no temporary file";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return {};
}

// Lines enough for the write to take a while, so that it can be caught midway; with LF ends,
// and the same with the CR LF ends that the conversion writes.
std::pair<std::string, std::string> LongText() {
    std::string lf, crlf;
    for (int i = 0; i < kLines; ++i) {
        const std::string line =
            "line " + std::to_string(i) + " of a text long enough to be caught";
        lf += line + "\n";
        crlf += line + "\r\n";
    }
    return {lf, crlf};
}

const std::string kOld = "old content\n";

struct Interruption {
    const char* what;
    Child how;
    int signal;
};

const Interruption kInterruptions[] = {
    {"SIGINT, unnamed temporary", {}, SIGINT},
    {"SIGTERM, unnamed temporary", {}, SIGTERM},
    {"SIGHUP, unnamed temporary", {}, SIGHUP},
    {"SIGKILL, unnamed temporary", {}, SIGKILL},
    {"SIGINT, named temporary", {.unnamedFiles = false}, SIGINT},
    {"SIGTERM, named temporary", {.unnamedFiles = false}, SIGTERM},
    {"SIGHUP, named temporary", {.unnamedFiles = false}, SIGHUP},
};

// Runs the conversion and sends `signal` while the temporary is open. False when the write
// could not be caught midway.
bool Interrupt(const Folder& dir, const Child& how, int signal, int& status, std::string& temp) {
    pid_t pid = StartConvert(dir, how);
    temp = WaitForTemporary(pid, dir, status);
    if (temp.empty()) return false;
    ::kill(pid, SIGSTOP);
    ::waitpid(pid, &status, WUNTRACED);
    if (!WIFSTOPPED(status)) return false;
    const bool midway = !OpenFileIn(pid, dir.path(), dir / "in.txt").empty();
    ::kill(pid, midway ? signal : SIGCONT);
    ::kill(pid, SIGCONT);
    ::waitpid(pid, &status, 0);
    return midway;
}

TEST(InterruptedWrite, LeavesTheOldFileAndNoTemporary) {
    const std::string text = LongText().first;
    for (const auto& c : kInterruptions) {
        SCOPED_TRACE(c.what);
        Folder dir;
        WriteFile(dir / "in.txt", text);
        int status = 0;
        std::string temp;
        bool caught = false;
        // A run that ends before it is caught is tried again.
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            WriteFile(dir / "out.txt", kOld);
            caught = Interrupt(dir, c.how, c.signal, status, temp);
            if (WIFEXITED(status) && WEXITSTATUS(status) == kNoSeccomp)
                GTEST_SKIP() << "no seccomp here to take O_TMPFILE away";
        }
        ASSERT_TRUE(caught) << "the write always ended before the signal";
        if (c.how.unnamedFiles) {
            EXPECT_TRUE(temp.ends_with(" (deleted)")) << temp;
        } else {
            EXPECT_TRUE(fs::path(temp).filename().string().starts_with(".recode-")) << temp;
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(ReadFile(dir / "out.txt"), kOld);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt", "stderr"}));
    }
}

// The named temporary takes the target's place as the unnamed one does; a hangup that the
// caller ignored (nohup) stays ignored.
TEST(InterruptedWrite, NamedTemporaryReplacesTheTargetWhenDone) {
    const auto [text, converted] = LongText();
    Folder dir;
    WriteFile(dir / "in.txt", text);
    WriteFile(dir / "out.txt", kOld);
    int status = 0;
    std::string temp;
    const bool caught =
        Interrupt(dir, {.unnamedFiles = false, .hangupIgnored = true}, SIGHUP, status, temp);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoSeccomp)
        GTEST_SKIP() << "no seccomp here to take O_TMPFILE away";
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(dir / "stderr");
    if (caught) {
        EXPECT_TRUE(fs::path(temp).filename().string().starts_with(".recode-")) << temp;
    }
    EXPECT_EQ(ReadFile(dir / "out.txt"), converted);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.txt", "out.txt", "stderr"}));
}

}  // namespace
