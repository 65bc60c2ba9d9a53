// The window program starts itself once more with glibc's huge-page setting added to what the
// user set, and never overrides or loops. Run as "--probe", this program does what the window's
// main does first, then prints the setting it ended up with.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "huge_page_start.h"

namespace {

// The probe's output when started with GLIBC_TUNABLES set to `tunables` (nullptr: unset).
std::string ProbeWith(const char* tunables) {
    if (tunables)
        ::setenv("GLIBC_TUNABLES", tunables, 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
    // Through a shell, whose /proc/self/exe would be the shell: this program by its path.
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return "readlink failed";
    std::string command = "'";
    command.append(self).append("' --probe");
    FILE* p = ::popen(command.c_str(), "r");
    ::unsetenv("GLIBC_TUNABLES");
    if (!p) return "popen failed";
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    const int status = ::pclose(p);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "[failed]";
    return out;
}

TEST(HugePageStart, AddsTheSettingOnceAndKeepsTheUsers) {
    struct Case {
        const char* given;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "starts=2 glibc.malloc.hugetlb=1\n"},
        {"", "starts=2 glibc.malloc.hugetlb=1\n"},
        {"glibc.malloc.arena_max=2",
         "starts=2 glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1\n"},
        // The user's own choice stands, and the program starts only once.
        {"glibc.malloc.hugetlb=0", "starts=1 glibc.malloc.hugetlb=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(unset)");
        EXPECT_EQ(ProbeWith(c.given), c.expected);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0) {
        // Counts the starts through the environment, which the new start inherits.
        const char* before = std::getenv("PROBE_STARTS");
        const std::string starts = std::to_string(before ? std::atoi(before) + 1 : 1);
        ::setenv("PROBE_STARTS", starts.c_str(), 1);
        recode::StartWithHugePages(argv);
        const char* now = std::getenv("GLIBC_TUNABLES");
        std::printf("starts=%s %s\n", starts.c_str(), now ? now : "(unset)");
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
