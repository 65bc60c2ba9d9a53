// The first block taken for the detector and given back to the read: a stream is read once.

#include "first_block_files.h"

#include <gtest/gtest.h>

#include <string>

#include "memory_files.h"

namespace engine {
namespace {

std::string ReadWhole(InputFile& in, std::size_t piece) {
    std::string out;
    std::string buffer(piece, '\0');
    // Zero bytes read is the end; a shorter block than asked for is not, so the loop goes on after
    // one.
    for (std::size_t n;
         (n = in.readBlock(reinterpret_cast<std::uint8_t*>(buffer.data()), piece)) > 0;)
        out.append(buffer.data(), n);
    return out;
}

// The request sizes put the end of the held block in different places. With a block of 300 and
// requests of 64, four requests take 256 bytes and the fifth meets the seam with 44 left; a
// request of 4096 is larger than the block itself.
TEST(FirstBlockFiles, TheReadGetsTheBlockAgainThenTheRest) {
    struct Case {
        const char* name;
        // Kept apart from the content length, since a stream has bytes but no size to report.
        std::int64_t reportedSize;  // -1: a stream
        std::size_t content;
        std::size_t block;
        std::size_t piece;  // the read's request size
    };
    const Case cases[] = {
        {"stream longer than the block", -1, 1000, 300, 64},
        {"stream shorter than the block", -1, 100, 300, 64},
        {"regular file longer than the block", 1000, 1000, 300, 4096},
        {"regular file shorter than the block", 100, 100, 300, 7},
        {"empty stream", -1, 0, 300, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content;
        // The letters run on in order, so a byte lost, doubled or swapped at the seam changes the
        // text.
        for (std::size_t i = 0; i < c.content; ++i) content += static_cast<char>('a' + i % 26);
        MemoryFileSystem memory;
        memory.add("in", content, c.reportedSize);
        FirstBlockFiles files(memory);
        ASSERT_TRUE(files.takeFirstBlock("in", c.block));
        // Taking the block must not turn a stream into a file of known size: -1 stays -1, both
        // here and on the opened file.
        EXPECT_EQ(files.size(), c.reportedSize);
        EXPECT_EQ(files.firstBlock().size(), std::min(c.block, c.content));
        auto in = files.openForReading("in");
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->size(), c.reportedSize);
        EXPECT_EQ(ReadWhole(*in, c.piece), content);
    }
}

TEST(FirstBlockFiles, OtherNamesAndLaterOpensGoToTheFileSystem) {
    MemoryFileSystem memory;
    memory.add("a", "first");
    memory.add("b", "second");
    FirstBlockFiles files(memory);
    // Cleared so that the ENOENT below can only come from this call.
    errno = 0;
    EXPECT_FALSE(files.takeFirstBlock("missing", 10));
    EXPECT_EQ(errno, ENOENT);
    ASSERT_TRUE(files.takeFirstBlock("a", 3));
    // Another name is opened while the block of "a" is still held; the next line shows that it was
    // neither given out here nor lost.
    EXPECT_EQ(ReadWhole(*files.openForReading("b"), 10), "second");
    EXPECT_EQ(ReadWhole(*files.openForReading("a"), 10), "first");
    EXPECT_EQ(ReadWhole(*files.openForReading("a"), 10), "first");  // opened afresh
}

}  // namespace
}  // namespace engine
