#pragma once
// Runs the real perekod-cli binary as a user would: its output streams and its exit status.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
};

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

    pid_t pid = ::fork();
    if (pid == 0) {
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
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (options.stdoutPath.empty()) o.out = ReadAll(outPath);
    if (options.stderrPath.empty()) o.err = ReadAll(errPath);
    return o;
}

}  // namespace cli_testing
