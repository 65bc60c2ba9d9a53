#pragma once
// Runs the real perekod-cli binary as a user would: its output streams and its exit status.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "memory_session.h"

namespace cli_testing {

using engine::testing::ReadAll;
using engine::testing::ScratchDir;

struct Outcome {
    int status;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

struct RunOptions {
    std::string stdoutPath{};  // empty: a fresh file
    bool appendStdout = false;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::string workingDir{};  // empty: the test's own
    std::string stderrPath{};  // empty: a fresh file, read into Outcome::err
    std::string stdinPath{};   // empty: /dev/null, so that no run waits on the test's own input
    // Set: standard input is a pipe these bytes are written into, then closed.
    const std::string* stdinBytes = nullptr;
};

// A terminal of the test's own (a pseudo-terminal), to give a run as its standard input.
class Terminal {
  public:
    Terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            path_ = ::ptsname(master_);
    }
    ~Terminal() {
        if (master_ >= 0) ::close(master_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    // Empty when the system gave none.
    const std::string& path() const { return path_; }
    // As if typed: what a reader of path() gets next.
    void type(const std::string& keys) const {
        if (master_ >= 0 && ::write(master_, keys.data(), keys.size()) < 0) path_.clear();
    }

  private:
    int master_;
    mutable std::string path_;
};

// Writes `bytes` into `fd` and closes it; a reader that stops early (EPIPE) ends the writing.
inline void FeedAndClose(int fd, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

inline Outcome RunCli(const std::vector<std::string>& args, const RunOptions& options = {}) {
    ScratchDir streams;
    const std::string outPath =
        options.stdoutPath.empty() ? streams.file("out") : options.stdoutPath;
    const std::string errPath =
        options.stderrPath.empty() ? streams.file("err") : options.stderrPath;
    std::vector<std::string> argv = {RECODE_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const int outFlags = O_WRONLY | O_CREAT | (options.appendStdout ? O_APPEND : O_TRUNC);
    int input[2] = {-1, -1};
    if (options.stdinBytes) {
        // A reader that stops early must not end the test by SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        if (::pipe(input) != 0) return {125, {}, {}};
    }

    pid_t pid = ::fork();
    if (pid == 0) {
        const int in = options.stdinBytes ? input[0]
                       : ::open(options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str(),
                                O_RDONLY | O_NOCTTY);
        if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) ::_exit(123);
        if (options.stdinBytes) ::close(input[1]);
        int out = ::open(outPath.c_str(), outFlags, 0644);
        int err = ::open(errPath.c_str(),
                         O_WRONLY | O_CREAT | (options.stderrPath.empty() ? O_TRUNC : 0), 0644);
        if (out < 0 || err < 0) ::_exit(120);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (!options.workingDir.empty() && ::chdir(options.workingDir.c_str()) != 0) ::_exit(122);
        ::execv(cargv[0], cargv.data());
        ::_exit(121);
    }
    if (options.stdinBytes) {
        ::close(input[0]);
        FeedAndClose(input[1], *options.stdinBytes);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (options.stdoutPath.empty()) o.out = ReadAll(outPath);
    if (options.stderrPath.empty()) o.err = ReadAll(errPath);
    return o;
}

}  // namespace cli_testing
