// What the real file system does with a name: what the name leads to decides how it is written,
// and what is known of a file's size before it is read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"
#include "work_file.h"

namespace {

// Follows links, so the result describes what a name leads to. A failed stat is recorded as a test
// failure but does not stop the caller, which then gets a zeroed structure.
struct stat StatOf(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
    return st;
}

// A folder in /dev/shm, where there is one: ordinary files whose names begin with /dev/.
class ShmFolder {
  public:
    // When mkdtemp fails, path_ stays empty: the object then converts to false and the destructor
    // has nothing to remove. Callers must test it before using operator/, which would otherwise
    // give names right under the root.
    ShmFolder() {
        std::string pattern = "/dev/shm/posix_files.XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ShmFolder() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    explicit operator bool() const { return !path_.empty(); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Gathers blocks until readBlock returns 0, so it needs no size in advance; that matters for the
// inputs below that report -1.
std::string ReadAllOf(engine::InputFile& in) {
    std::string all;
    std::uint8_t block[4096];
    while (std::size_t n = in.readBlock(block, sizeof block))
        all.append(reinterpret_cast<const char*>(block), n);
    return all;
}

TEST_F(PosixFiles, RegularFilesAndNewNamesAreReplacedWholeHoweverSpelt) {
    // Far longer than the four bytes written later, so an output that wrote over the old file
    // without cutting it would leave a visible tail of 'o'.
    const std::string old(1000, 'o');
    ShmFolder shm;
    struct Case {
        const char* name;
        std::string target;
        bool exists;
    };
    std::vector<Case> cases = {
        {"a file reached through /dev/..", "/dev/.." + path("old.txt"), true},
        {"a new name reached through /dev/..", "/dev/.." + path("new.txt"), false},
    };
    if (shm) {
        cases.push_back({"a file in /dev/shm", shm / "old.txt", true});
        cases.push_back({"a new name in /dev/shm", shm / "new.txt", false});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.exists) WriteFile(c.target, old);
        // The inode number tells a replaced file from one written over. For a name that does not
        // exist yet it is set to 0 and not compared later.
        const ino_t before = c.exists ? StatOf(c.target).st_ino : 0;
        auto out = files.createForWriting(c.target);
        ASSERT_NE(out, nullptr) << std::strerror(errno);
        Write(*out, "new\n");
        out->commit();
        EXPECT_EQ(ReadFile(c.target), "new\n");
        EXPECT_TRUE(S_ISREG(StatOf(c.target).st_mode));
        if (c.exists) {
            EXPECT_NE(StatOf(c.target).st_ino, before) << "replaced, not written over";
        }
    }
}

TEST_F(PosixFiles, DevicesAndFifosAreWrittenDirectly) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("fifo", path("link").c_str()), 0);
    // A reader first, so that opening the FIFO for writing does not wait for one.
    int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    struct Case {
        const char* name;
        std::string target;
    };
    const Case cases[] = {
        {"a FIFO", path("fifo")},
        {"a link to a FIFO", path("link")},
        {"a character device", "/dev/null"},
    };
    std::string sent;
    // The first two cases write into one FIFO, directly and through the link; since the reader
    // stays open, both lines wait there and are read together at the end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat before {
        }, after{};
        // lstat looks at the link itself, so a link swapped for a regular file would show as
        // another mode and inode.
        ASSERT_EQ(::lstat(c.target.c_str(), &before), 0);
        auto out = files.createForWriting(c.target);
        ASSERT_NE(out, nullptr) << std::strerror(errno);
        Write(*out, std::string(c.name) + "\n");
        out->commit();
        // What goes to /dev/null never reaches the FIFO.
        if (c.target != "/dev/null") sent += std::string(c.name) + "\n";
        ASSERT_EQ(::lstat(c.target.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    char got[256];
    ssize_t n = ::read(reader, got, sizeof got);
    ::close(reader);
    // A failed read returns -1; raising it to 0 gives an empty string and a plain mismatch instead
    // of a huge length.
    EXPECT_EQ(std::string(got, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), sent);
    EXPECT_EQ(Entries(), (std::set<std::string>{"fifo", "link"}));
}

// "perekod-cli convert -o /dev/stdout >> log": the descriptor is shared, so the log is appended
// to, neither replaced nor written over from its start.
TEST_F(PosixFiles, OwnDescriptorsAreSharedWithTheirAppendMode) {
    const std::string log = path("log.txt");
    WriteFile(log, "earlier\n");
    const ino_t inode = StatOf(log).st_ino;
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string n = std::to_string(fd);
    // A link in the scratch folder that leads to the descriptor: its own name says nothing of
    // /dev/ or /proc/, so it has to be followed to be recognised.
    ASSERT_EQ(::symlink(("/dev/fd/" + n).c_str(), path("alias").c_str()), 0);
    const std::string names[] = {
        "/dev/fd/" + n,
        "/proc/self/fd/" + n,
        "/proc/thread-self/fd/" + n,
        "/proc/" + std::to_string(::getpid()) + "/fd/" + n,
        "/dev/../dev/fd/" + n,
        path("alias"),
    };
    // Grows by one line per spelling: a log that was replaced, or written from its start, would
    // lose "earlier" or the lines of previous rounds.
    std::string expected = "earlier\n";
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto out = files.createForWriting(name);
        ASSERT_NE(out, nullptr) << std::strerror(errno);
        Write(*out, name + "\n");
        out->commit();
        expected += name + "\n";
    }
    ::close(fd);
    EXPECT_EQ(ReadFile(log), expected);
    EXPECT_EQ(StatOf(log).st_ino, inode);
    EXPECT_EQ(Entries(), (std::set<std::string>{"log.txt", "alias"}));
}

// Another program may have made a shared descriptor non-blocking: a full pipe is waited on, not
// taken for a write error.
TEST_F(PosixFiles, FullNonBlockingPipeIsWaitedOn) {
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(pipe[1], F_SETFL, O_NONBLOCK), 0);
    auto out = files.createForWriting("/dev/fd/" + std::to_string(pipe[1]));
    ::close(pipe[1]);  // the output holds its own
    ASSERT_NE(out, nullptr);
    std::string got;
    std::thread reader([&] {
        // The delay lets the writer fill the pipe first, so that a write meets a full non-blocking
        // pipe before any byte is taken out.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        char buf[65536];
        while (ssize_t n = ::read(pipe[0], buf, sizeof buf)) {
            if (n < 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    });
    std::string data(1 << 20, 'p');
    // Marks 4099 bytes apart do not line up with power-of-two chunks, so a piece that was lost,
    // repeated or moved changes the comparison.
    for (std::size_t i = 0; i < data.size(); i += 4099) data[i] = 'q';
    EXPECT_NO_THROW({
        Write(*out, data);
        out->commit();
    });
    // Drops the last write end, which is what makes read return 0 and ends the reader's loop;
    // joining first would wait forever.
    out.reset();
    reader.join();
    ::close(pipe[0]);
    EXPECT_EQ(got, data);
}

TEST_F(PosixFiles, SizeIsKnownOnlyForRegularFiles) {
    WriteFile(path("five.txt"), "hello");
    WriteFile(path("empty.txt"), "");
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ASSERT_EQ(::write(pipe[1], "piped\n", 6), 6);
    ::close(pipe[1]);
    // Must run once the FIFO is open for reading: a non-blocking open for writing fails with ENXIO
    // when there is no reader. Closing the write end then gives the input its end of file.
    auto feedFifo = [&] {
        int w = ::open(path("fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(w, 0);
        ASSERT_EQ(::write(w, "fifo\n", 5), 5);
        ::close(w);
    };
    struct Case {
        const char* name;
        std::string path;
        std::int64_t size;
        const char* content;  // null: unknown here, but not empty
        std::function<void()> afterOpen;
    };
    std::vector<Case> cases = {
        {"a regular file", path("five.txt"), 5, "hello", {}},
        {"an empty regular file", path("empty.txt"), 0, "", {}},
        {"a pipe", "/dev/fd/" + std::to_string(pipe[0]), -1, "piped\n", {}},
        {"a FIFO", path("fifo"), -1, "fifo\n", feedFifo},
        {"a character device", "/dev/null", -1, "", {}},
        {"a /proc file that reports 0 bytes", "/proc/self/status", -1, nullptr, {}},
    };
    if (::access("/sys/devices/system/cpu/online", R_OK) == 0)
        cases.push_back({"a sysfs file", "/sys/devices/system/cpu/online", -1, nullptr, {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto in = files.openForReading(c.path);
        ASSERT_NE(in, nullptr) << std::strerror(errno);
        if (c.afterOpen) c.afterOpen();
        EXPECT_EQ(in->size(), c.size);
        const std::string all = ReadAllOf(*in);
        if (c.content) {
            EXPECT_EQ(all, c.content);
        } else {
            EXPECT_FALSE(all.empty());
        }
    }
    ::close(pipe[0]);
}

}  // namespace
