#include "huge_page_start.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace recode {

void StartWithHugePages(char* argv[]) {
    constexpr const char* kSetting = "glibc.malloc.hugetlb";
    const char* now = std::getenv("GLIBC_TUNABLES");
    std::string tunables = now ? now : "";
    // Already there, from the first start or from the user, whose choice stands.
    if (tunables.find(kSetting) != std::string::npos) return;
    if (!tunables.empty()) tunables += ':';
    tunables += std::string(kSetting) + "=1";  // 1: madvise(MADV_HUGEPAGE) on its blocks
    if (::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
    // The program itself, not whatever argv[0] names.
    ::execv("/proc/self/exe", argv);
}

}  // namespace recode
