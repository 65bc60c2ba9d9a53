/*
 * Checks buffered reading and writing through BlockFile, and the file layer beneath it. The
 * BlockFile tests on MemoryFileSystem use its reads and writes lists, which hold the size of each
 * request, so they can pin when the buffer is refilled or written out as well as which bytes
 * arrive. The PosixFiles tests work on real paths and check what createForWriting and commit leave
 * on disk, such as content, permissions and links. Written data goes from PutByte into the buffer,
 * on to the output when a block is full or Flush is called, and shows in the target at commit.
 */
#include "block_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "io_error.h"
#include "memory_files.h"
#include "scratch_folder.h"
#include "work_file.h"

namespace {

using engine::BlockFile;
using engine::IoError;
using engine::kBlockSize;

// Holds `bytes` as the file "test" and opens it; its read requests show in files.reads.
std::unique_ptr<engine::InputFile> Open(engine::MemoryFileSystem& files, std::string bytes) {
    files.add("test", std::move(bytes));
    return files.openForReading("test");
}

// The bytes depend only on the index, so a second call gives the same data to compare with. The i
// / 251 term keeps the 256-byte cycle of i * 7 from lining up with the blocks: byte 0 is 0 but
// byte 250000 is 212, so a block delivered twice would show.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Reads as the read pipeline does: one unconditional fetch, then more while BufferCount > 0.
// Checks the buffer's invariant after every fetch.
std::string ReadAll(BlockFile& block, engine::InputFile& input) {
    // Must come before the first NextByte; with Unpacking::None the bytes are expected exactly as
    // stored.
    block.startReading(input, engine::Unpacking::None);
    std::string out;
    // The first fetch comes before any test of BufferCount, so `out` gets at least one byte even
    // from an empty input. Callers therefore pass files of one byte or more.
    do {
        out += static_cast<char>(block.NextByte());
        // While bytes remain, BufferPos is the 1-based place of the next one and lies in
        // 1..BufferCount. At the end of the input the pair must be exactly BufferCount 0 and
        // BufferPos 1.
        bool more = block.BufferPos >= 1 && block.BufferPos <= block.BufferCount;
        bool exhausted = block.BufferCount == 0 && block.BufferPos == 1;
        if (!more && !exhausted) {
            // ADD_FAILURE records the error without returning, which a function with a result
            // needs; the break then ends a loop whose condition can no longer be relied on.
            ADD_FAILURE() << "after byte " << out.size() << ": BufferPos " << block.BufferPos
                          << ", BufferCount " << block.BufferCount;
            break;
        }
    } while (block.BufferCount > 0);
    block.stopReading();
    return out;
}

TEST(BlockFileRead, FilesOfEverySizeComeOutWhole) {
    struct Case {
        std::size_t size;
        // One read for each started block plus the one that finds the end: 250000 bytes take 1 + 1
        // = 2 reads, 250001 take 2 + 1 = 3, 500001 take 3 + 1 = 4.
        std::size_t reads;  // the eager refill after the last byte reads once more
    };
    const Case cases[] = {{1, 2}, {250000, 2}, {250001, 3}, {499999, 3}, {500001, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        BlockFile block;
        engine::MemoryFileSystem files;
        auto input = Open(files, Pattern(c.size));
        EXPECT_EQ(ReadAll(block, *input), Pattern(c.size));
        EXPECT_EQ(block.BufferCount, 0);
        // Each request asks for a whole block, even when fewer bytes are left.
        EXPECT_EQ(files.reads, std::vector<std::size_t>(c.reads, kBlockSize));
    }
}

TEST(BlockFileRead, EmptyFileIsExhaustedAfterTheFirstFetch) {
    BlockFile block;
    engine::MemoryFileSystem files;
    auto input = Open(files, "");
    block.startReading(*input, engine::Unpacking::None);
    // The returned byte means nothing here, so only the state after the call is checked.
    block.NextByte();
    EXPECT_EQ(block.BufferCount, 0);
    EXPECT_EQ(block.BufferPos, 1);
}

TEST(BlockFileRead, NextBlockIsReadWhenTheLastByteOfABlockIsTaken) {
    BlockFile block;
    const std::string data = Pattern(250001);
    engine::MemoryFileSystem files;
    auto input = Open(files, data);
    block.startReading(*input, engine::Unpacking::None);
    // Stops one byte short of the block's end, where a single read must still have been enough.
    for (int i = 0; i < 249999; ++i) block.NextByte();
    EXPECT_EQ(files.reads.size(), 1u);
    // Taking byte 250000 empties the first block, and the same call fetches the second, which
    // holds just one byte. The returned value must still be the old block's last byte, not one
    // from the refill.
    EXPECT_EQ(block.NextByte(), static_cast<std::uint8_t>(data[249999]));
    EXPECT_EQ(files.reads.size(), 2u);
    EXPECT_EQ(block.BufferCount, 1);
    EXPECT_EQ(block.NextByte(), static_cast<std::uint8_t>(data[250000]));
    EXPECT_EQ(block.BufferCount, 0);
}

TEST(BlockFileRead, FailingReadThrowsAtTheEagerRefill) {
    BlockFile block;
    engine::MemoryFileSystem files;
    // Requests count from 0, so the first block loads and the second request fails.
    files.failingRead = 1;
    auto input = Open(files, Pattern(300000));
    block.startReading(*input, engine::Unpacking::None);
    for (int i = 0; i < 249999; ++i) block.NextByte();
    // The error comes out of the call that takes the last byte of the first block, not out of the
    // call after it.
    EXPECT_THROW(block.NextByte(), IoError);
}

TEST(BlockFileRead, NextHexDigit) {
    struct Case {
        const char* name;
        std::string input;  // begins with the "=" that the read pipeline fetched
        // Expected results of successive calls: 0 to 15 for a digit, with other characters skipped
        // on the way, or 99 when the input ends before a digit is found.
        std::vector<int> digits;
        // Since the refill is eager, "=zz5" is exhausted as soon as the 5 is taken, while "=AF0x"
        // still holds its x after the 0.
        bool exhausted;  // BufferCount = 0 after the last call
    };
    const Case cases[] = {
        {"lower-case digit is skipped", "=3d7", {3, 7}, true},
        {"soft line break", "=\r\n41", {4, 1}, true},
        {"capitals A-F", "=AF0x", {10, 15, 0}, false},
        {"only non-digits", "=xyz\r\n", {99}, true},
        {"lower-case only", "=ab", {99}, true},
        {"digit is the last byte", "=zz5", {5}, true},
        {"nothing after the =", "=", {99, 99}, true},
        {"exhausted input gives 99 again", "=1", {1, 99}, true},
        {"G and : are no digits", "=G:9y", {9}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlockFile block;
        engine::MemoryFileSystem files;
        auto input = Open(files, c.input);
        block.startReading(*input, engine::Unpacking::QuotedPrintable);
        // NextByte hands out the "=" itself even in QuotedPrintable mode; decoding the digits is
        // left to the NextHexDigit calls.
        ASSERT_EQ(block.NextByte(), '=');
        std::vector<int> got;
        for (std::size_t k = 0; k < c.digits.size(); ++k) got.push_back(block.NextHexDigit());
        EXPECT_EQ(got, c.digits);
        EXPECT_EQ(block.BufferCount == 0, c.exhausted);
    }
}

TEST(BlockFileRead, NextHexDigitOnExhaustedInputReadsNothing) {
    BlockFile block;
    engine::MemoryFileSystem files;
    auto input = Open(files, "=");
    block.startReading(*input, engine::Unpacking::QuotedPrintable);
    block.NextByte();
    // Taking the "=" has already made the request that found the end, so the count must stay the
    // same from here on.
    const auto reads = files.reads.size();
    EXPECT_EQ(block.NextHexDigit(), 99);
    EXPECT_EQ(files.reads.size(), reads);
}

TEST(BlockFileRead, NextHexDigitAcrossABlockEnd) {
    std::string data(kBlockSize - 1, 'x');
    data += "=\r\n4";  // the "=" is the last byte of the first block
    data += "1tail";
    BlockFile block;
    engine::MemoryFileSystem files;
    auto input = Open(files, data);
    block.startReading(*input, engine::Unpacking::QuotedPrintable);
    // Takes all the x bytes, so the next call empties the first block and brings in the second,
    // which starts with the line break.
    for (int i = 0; i < kBlockSize - 1; ++i) block.NextByte();
    ASSERT_EQ(block.NextByte(), '=');
    // Skips \r and \n in the new block to reach the 4. The second digit follows directly, and
    // reading then goes on at the t, so no byte after the digits is lost.
    EXPECT_EQ(block.NextHexDigit(), 4);
    EXPECT_EQ(block.NextHexDigit(), 1);
    EXPECT_EQ(block.NextByte(), 't');
}

TEST(BlockFileWrite, BlockWritesAndFlush) {
    struct Case {
        std::size_t size;
        // A block is written as soon as it is full, and Flush adds a write only for a remainder:
        // 250000 bytes give one write with no empty one after it, and 0 bytes give none.
        std::vector<std::size_t> writes;
    };
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {249999, {249999}},
        {250000, {250000}},
        {250001, {250000, 1}},
        {500000, {250000, 250000}},
        {500001, {250000, 250000, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        BlockFile block;
        engine::MemoryFileSystem files;
        auto output = files.createForWriting("test");
        const std::string data = Pattern(c.size);
        block.startWriting(*output);
        for (char ch : data) block.PutByte(static_cast<std::uint8_t>(ch));
        // Without this the remainder would stay in the buffer; it has to happen while the output
        // is still attached, before stopWriting.
        block.Flush();
        block.stopWriting();
        output->commit();  // the written bytes show as the file's content
        EXPECT_EQ(files.writes, c.writes);
        ASSERT_NE(files.find("test"), nullptr);
        EXPECT_EQ(*files.find("test"), data);
    }
}

TEST(BlockFileWrite, FailingWriteThrows) {
    BlockFile block;
    engine::MemoryFileSystem files;
    files.failingWrite = 0;
    auto output = files.createForWriting("test");
    block.startWriting(*output);
    // These bytes only fill the buffer; the next one completes the block and sets off the failing
    // write.
    for (int i = 0; i < kBlockSize - 1; ++i) block.PutByte('a');
    EXPECT_THROW(block.PutByte('a'), IoError);
}

TEST(BlockFileWrite, FailingFlushThrows) {
    BlockFile block;
    engine::MemoryFileSystem files;
    files.failingWrite = 0;
    auto output = files.createForWriting("test");
    block.startWriting(*output);
    // A single byte stays in the buffer, so the failing write is first tried by Flush.
    block.PutByte('a');
    EXPECT_THROW(block.Flush(), IoError);
}

TEST_F(PosixFiles, UnwritableTargetsGiveNullAndStayIntact) {
    WriteFile(path("readonly.txt"), "old", 0444);
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("self", path("self").c_str()), 0);
    ASSERT_EQ(::symlink("pong", path("ping").c_str()), 0);
    ASSERT_EQ(::symlink("ping", path("pong").c_str()), 0);
    struct Case {
        const char* name;
        std::string target;
        int error;  // errno after the call
    };
    const Case cases[] = {
        {"read-only file", path("readonly.txt"), EACCES},
        {"directory", path("sub"), EISDIR},
        {"missing folder", path("missing/out.txt"), ENOENT},
        {"a file as a folder", path("readonly.txt/out.txt"), ENOTDIR},
        {"empty name", "", ENOENT},
        {"link to itself", path("self"), ELOOP},
        {"two links to each other", path("ping"), ELOOP},
        {"a loop as a folder", path("ping/out.txt"), ELOOP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that a value left by the one before cannot pass for this one's
        // error.
        errno = 0;
        EXPECT_EQ(files.createForWriting(c.target), nullptr);
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
    EXPECT_EQ(ReadFile(path("readonly.txt")), "old");
    EXPECT_EQ(ModeOf(path("readonly.txt")), 0444u);
    // The exact set of names also shows that no failed attempt left a temporary file behind.
    EXPECT_EQ(Entries(), (std::set<std::string>{"readonly.txt", "sub", "self", "ping", "pong"}));
    for (const char* link : {"self", "ping", "pong"}) {
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and fail with ELOOP on these loops.
        ASSERT_EQ(::lstat(path(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " stays a link";
    }
}

TEST_F(PosixFiles, CommitReplacesContentAndKeepsPermissions) {
    const std::string target = path("out.txt");
    WriteFile(target, "old content that is longer than the new", 0640);
    const std::string data = Pattern(250001);
    {
        auto out = files.createForWriting(target);
        ASSERT_NE(out, nullptr);
        Write(*out, data);
        EXPECT_EQ(out->size(), 250001);
        // Nothing reaches the target before the commit.
        EXPECT_EQ(ReadFile(target), "old content that is longer than the new");
        out->commit();
    }
    EXPECT_EQ(ReadFile(target), data);
    // The mode comes from the file that was replaced: 0640 must survive although the content is
    // new.
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
}

TEST_F(PosixFiles, OutputDroppedWithoutCommitLeavesNoTrace) {
    const std::string target = path("out.txt");
    WriteFile(target, "old");
    {
        // Leaving this scope destroys the output with no commit, which must discard both the new
        // content and any temporary file.
        auto out = files.createForWriting(target);
        ASSERT_NE(out, nullptr);
        Write(*out, "new");
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
}

TEST_F(PosixFiles, NewFileIsCreated) {
    const std::string target = path("new.txt");
    auto out = files.createForWriting(target);
    ASSERT_NE(out, nullptr);
    Write(*out, "abc");
    out->commit();
    EXPECT_EQ(ReadFile(target), "abc");
    // Made like any new file, not with the private mode of a temporary one.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // umask can only be read by setting it, so the two lines above set it to 0 and put it back at
    // once. With a mask of 022 the expected mode is 0644.
    EXPECT_EQ(ModeOf(target), 0666u & ~mask);
    EXPECT_EQ(Entries(), std::set<std::string>{"new.txt"});
}

// The new content is written beside the target first; a name as long as a name may be must not
// make that temporary name too long.
TEST_F(PosixFiles, LongestNameCanBeReplaced) {
    // A temporary name made by adding anything to this one would exceed NAME_MAX and could not be
    // created.
    const std::string name(NAME_MAX, 'n');
    const std::string target = path(name);
    WriteFile(target, "old");
    auto out = files.createForWriting(target);
    ASSERT_NE(out, nullptr);
    Write(*out, "new");
    out->commit();
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(Entries(), std::set<std::string>{name});
}

TEST_F(PosixFiles, SymlinkIsWrittenThrough) {
    WriteFile(path("real.txt"), "old", 0600);
    ASSERT_EQ(::symlink("real.txt", path("link.txt").c_str()), 0);
    auto out = files.createForWriting(path("link.txt"));
    ASSERT_NE(out, nullptr);
    Write(*out, "new");
    out->commit();
    struct stat st {};
    ASSERT_EQ(::lstat(path("link.txt").c_str(), &st), 0);
    // Putting a new file in place of the link's own name would leave a regular file here and the
    // old content in real.txt.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(path("real.txt")), "new");
    EXPECT_EQ(ModeOf(path("real.txt")), 0600u);
    EXPECT_EQ(Entries(), (std::set<std::string>{"real.txt", "link.txt"}));
}

// A link whose file does not exist yet: writing creates the file it names, as opening it for
// writing would, and keeps the link.
TEST_F(PosixFiles, DanglingSymlinkIsWrittenThrough) {
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    // A relative link target is resolved from the folder that holds the link, so this names
    // sub/real.txt inside the scratch folder.
    ASSERT_EQ(::symlink("sub/real.txt", path("link.txt").c_str()), 0);
    auto out = files.createForWriting(path("link.txt"));
    ASSERT_NE(out, nullptr);
    Write(*out, "new");
    out->commit();
    struct stat st {};
    ASSERT_EQ(::lstat(path("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(path("sub/real.txt")), "new");
}

TEST_F(PosixFiles, WriteToAFullDeviceThrows) {
    // On Linux this device opens normally and then refuses writes with ENOSPC, so the failure
    // shows at Flush and not at PutByte, which only buffers.
    auto out = files.createForWriting("/dev/full");
    ASSERT_NE(out, nullptr);
    BlockFile block;
    block.startWriting(*out);
    block.PutByte('a');
    EXPECT_THROW(block.Flush(), IoError);
}

// The file size limit is set in a child process so that it cannot touch this one.
TEST_F(PosixFiles, WriteFailingMidwayLeavesTheOldFileWhole) {
    const std::string target = path("out.txt");
    const std::string old = Pattern(1000);
    WriteFile(target, old, 0644);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child leaves by _exit on every path, so it never returns into the test runner or repeats
    // its output.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, writing past 100000 bytes fails with an error instead of killing
        // the process. The 300000 bytes below are sure to cross that limit.
        rlimit limit{100000, 100000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        int code = 11;
        try {
            auto out = files.createForWriting(target);
            if (!out) ::_exit(12);
            Write(*out, Pattern(300000));
            out->commit();
            code = 13;  // the limit did not stop the write
        } catch (const IoError&) {
            // Unwinding has already destroyed `out` at this point, so its cleanup is done before
            // the child exits and the parent looks at the folder.
            code = 0;
        } catch (...) {
            code = 14;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code, so this must hold before WEXITSTATUS is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 setrlimit, 12 no output, 13 no error, 14 another error";
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(Entries(), std::set<std::string>{"out.txt"});
}

TEST_F(PosixFiles, OpenForReading) {
    const std::string data = Pattern(500001);
    WriteFile(path("readonly.txt"), data, 0444);
    ASSERT_EQ(::mkdir(path("sub").c_str(), 0755), 0);
    // A plain read-only open of a directory succeeds on POSIX systems, so a null result here needs
    // a check beyond that open.
    EXPECT_EQ(files.openForReading(path("sub")), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(files.openForReading(path("missing.txt")), nullptr);
    EXPECT_EQ(errno, ENOENT);

    auto in = files.openForReading(path("readonly.txt"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->size(), 500001);
    BlockFile block;
    // 500001 bytes span two full blocks and one byte, so the refill is exercised on a real file
    // too.
    EXPECT_EQ(ReadAll(block, *in), data);
}

}  // namespace
