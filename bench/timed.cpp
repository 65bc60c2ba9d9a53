// Runs a command as `/usr/bin/time -f '%e %U %S %R %M' -a -o TIMES` does and appends the same
// line to TIMES, with the seconds to the tenth of a millisecond: a read of 100 MB takes about a
// tenth of a second here, and /usr/bin/time's hundredths would move a ratio by a tenth. A small
// program of its own, as /usr/bin/time is: the peak resident size is the child's, and a child
// forked from a bigger process would count that process's pages until its exec.
// Usage: timed TIMES CMD [ARGS...]   (the command's output goes where the caller sends it; the
// exit status is the command's, 127 when it cannot be run)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: timed TIMES CMD [ARGS...]\n");
        return 2;
    }
    const double start = Now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("timed: fork");
        return 127;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "timed: cannot run %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("timed: wait4");
            return 127;
        }
    }
    const double wall = Now() - start;
    std::FILE* out = std::fopen(argv[1], "a");
    if (!out) {
        std::fprintf(stderr, "timed: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 127;
    }
    std::fprintf(out, "%.4f %.4f %.4f %ld %ld\n", wall, Seconds(usage.ru_utime),
                 Seconds(usage.ru_stime), usage.ru_minflt, usage.ru_maxrss);
    std::fclose(out);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}
