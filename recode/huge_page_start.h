#pragma once
// Qt's lists keep layout data for every row, allocated with malloc as they grow: for a file of
// millions of lines, hundreds of megabytes of fresh pages, each a page fault. glibc gives its
// big blocks huge pages only when the setting is there at start-up (glibc.malloc.hugetlb), so
// a program that wants it starts itself once more with the setting added.

namespace recode {

// Called first thing in main. Returns only when the setting is in place, or when starting
// again failed (the program then goes on as it is).
void StartWithHugePages(char* argv[]);

}  // namespace recode
