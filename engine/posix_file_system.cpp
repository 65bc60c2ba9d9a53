// Files on a POSIX system. Output never truncates its target in place: it is written to a new
// file beside the target and renamed over it only once everything was written and closed, so a
// full disk or a size limit midway leaves the old content whole.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "io_error.h"
#include "work_file.h"

namespace engine {

void ThrowIoError(const std::string& what, const std::string& name, int err) {
    throw IoError(what + " " + name + ": " + std::strerror(err));
}

namespace {

class PosixInput : public InputFile {
  public:
    PosixInput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    ~PosixInput() override { ::close(fd_); }

    std::size_t readBlock(std::uint8_t* into, std::size_t max) override {
        std::size_t got = 0;
        while (got < max) {
            ssize_t n = ::read(fd_, into + got, max - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                ThrowIoError("Cannot read", name_, errno);
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

    std::int64_t size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) ThrowIoError("Cannot get the size of", name_, errno);
        return S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
    }

  private:
    int fd_;
    std::string name_;
};

void WriteAll(int fd, const std::uint8_t* from, std::size_t n, const std::string& name) {
    while (n > 0) {
        ssize_t k = ::write(fd, from, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            ThrowIoError("Cannot write", name, errno);
        }
        if (k == 0) ThrowIoError("Cannot write", name, ENOSPC);
        from += k;
        n -= static_cast<std::size_t>(k);
    }
}

// A device, a pipe or a terminal: written directly, never renamed over.
class DirectOutput : public OutputFile {
  public:
    DirectOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    ~DirectOutput() override {
        if (fd_ >= 0) ::close(fd_);
    }
    void writeBlock(const std::uint8_t* from, std::size_t n) override {
        WriteAll(fd_, from, n, name_);
        written_ += static_cast<std::int64_t>(n);
    }
    std::int64_t size() override { return written_; }
    void commit() override {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) ThrowIoError("Cannot close", name_, errno);
    }

  private:
    int fd_;
    std::string name_;
    std::int64_t written_ = 0;
};

class ReplacingOutput : public OutputFile {
  public:
    ReplacingOutput(int fd, std::string temp, std::string target, std::string shownName)
        : fd_(fd),
          temp_(std::move(temp)),
          target_(std::move(target)),
          name_(std::move(shownName)) {}
    ~ReplacingOutput() override {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(temp_.c_str());
    }
    void writeBlock(const std::uint8_t* from, std::size_t n) override {
        WriteAll(fd_, from, n, name_);
    }
    std::int64_t size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) ThrowIoError("Cannot get the size of", name_, errno);
        return static_cast<std::int64_t>(st.st_size);
    }
    void commit() override {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) ThrowIoError("Cannot close", name_, errno);
        if (::rename(temp_.c_str(), target_.c_str()) != 0)
            ThrowIoError("Cannot replace", name_, errno);
        committed_ = true;
    }

  private:
    int fd_;
    std::string temp_, target_, name_;
    bool committed_ = false;
};

std::string DirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a chain of symbolic links ends at, for a chain whose last file does not exist yet
// (realpath fails on it). A name that is no link is its own end.
std::string LinkEnd(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        char link[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n < 0) break;
        std::string next(link, static_cast<std::size_t>(n));
        path = next.starts_with('/') ? next : DirectoryOf(path) + "/" + next;
    }
    return path;
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N names, or -1.
int InheritedDescriptor(const std::string& name) {
    if (name == "/dev/stdout") return STDOUT_FILENO;
    if (name == "/dev/stderr") return STDERR_FILENO;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        std::string_view p(prefix);
        if (!name.starts_with(p) || name.size() == p.size() || name.size() > p.size() + 6) continue;
        int fd = 0;
        for (char c : name.substr(p.size())) {
            if (c < '0' || c > '9') return -1;
            fd = fd * 10 + (c - '0');
        }
        return ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
    }
    return -1;
}

mode_t DefaultFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

class PosixFileSystem : public FileSystem {
  public:
    std::unique_ptr<InputFile> openForReading(const std::string& name) override {
        // Non-blocking, so that a FIFO without a writer does not hang the open.
        int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return std::make_unique<PosixInput>(fd, name);
    }

    std::unique_ptr<OutputFile> createForWriting(const std::string& name) override {
        if (name.empty()) return nullptr;
        // Device paths (/dev/stdout, /dev/full, /proc/self/fd/N) are written as they are, even
        // when they lead to a regular file: replacing them would replace the link itself.
        if (name.starts_with("/dev/") || name.starts_with("/proc/")) {
            // A name of one of our own descriptors shares it, so that its offset and append mode
            // hold (reopening /dev/stdout of "cmd >> log" would write over the log's start).
            int inherited = InheritedDescriptor(name);
            int fd = inherited >= 0 ? ::fcntl(inherited, F_DUPFD_CLOEXEC, 0)
                                    : ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return nullptr;
            return std::make_unique<DirectOutput>(fd, name);
        }
        // A symbolic link is written through to the file it names.
        std::string target = name;
        char resolved[PATH_MAX];
        if (::realpath(name.c_str(), resolved))
            target = resolved;
        else
            target = LinkEnd(name);

        struct stat st {};
        bool exists = ::stat(target.c_str(), &st) == 0;
        if (exists && S_ISDIR(st.st_mode)) return nullptr;
        if (exists && !S_ISREG(st.st_mode)) {
            int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) return nullptr;
            return std::make_unique<DirectOutput>(fd, name);
        }
        mode_t mode = DefaultFileMode();
        if (exists) {
            // A file marked read-only stays unwritten even for a user whose rights would allow it.
            if ((st.st_mode & 0222) == 0) return nullptr;
            int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (probe < 0) return nullptr;
            ::close(probe);
            mode = st.st_mode & 07777;
        }
        // A short name of its own: the target's name may already be as long as names can be.
        std::string temp = DirectoryOf(target) + "/.recode-XXXXXX";
        int fd = ::mkstemp(temp.data());
        if (fd < 0) return nullptr;
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fchmod(fd, mode);
        if (exists) (void)::fchown(fd, st.st_uid, st.st_gid);
        return std::make_unique<ReplacingOutput>(fd, temp, target, name);
    }
};

}  // namespace

FileSystem& RealFileSystem() {
    static PosixFileSystem files;
    return files;
}

}  // namespace engine
