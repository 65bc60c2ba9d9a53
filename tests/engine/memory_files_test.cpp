/*
 * Checks that the in-memory file system behaves towards its callers as a real one would: a failed
 * open returns null and leaves the reason in errno, and a file added with its own reported size
 * keeps that size until an output for the same name is committed.
 */
#include "memory_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The same reasons as the real file system gives, for the callers that print them.
TEST(MemoryFiles, FailuresSayWhyInErrno) {
    engine::MemoryFileSystem files;
    files.add("folder/a.txt", "a");
    struct Case {
        const char* name;
        std::function<bool()> fails;
        int error;
    };
    const Case cases[] = {
        {"reading a missing file", [&] { return !files.openForReading("missing.txt"); }, ENOENT},
        {"reading a folder", [&] { return !files.openForReading("folder"); }, EISDIR},
        {"writing a folder", [&] { return !files.createForWriting("folder/"); }, EISDIR},
        {"writing an empty name", [&] { return !files.createForWriting(""); }, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first, so that a code left over from the previous case cannot pass for this
        // one's.
        errno = 0;
        EXPECT_TRUE(c.fails());
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
}

TEST(MemoryFiles, ReportedSizeStandsUntilTheFileIsWritten) {
    engine::MemoryFileSystem files;
    files.add("pipe", "hello", -1);
    auto in = files.openForReading("pipe");
    ASSERT_NE(in, nullptr);
    // Only the reported size is unknown; the five bytes are still there to be read.
    EXPECT_EQ(in->size(), -1);
    std::uint8_t got[8];
    EXPECT_EQ(in->readBlock(got, sizeof got), 5u);

    auto out = files.createForWriting("pipe");
    out->writeBlock(reinterpret_cast<const std::uint8_t*>("abc"), 3);
    out->commit();
    EXPECT_EQ(files.openForReading("pipe")->size(), 3);
}

}  // namespace
