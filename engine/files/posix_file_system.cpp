// Files on a POSIX system. A regular file is never truncated in place: the output is written to
// a new file in the target's folder and renamed over the target only once everything was written
// and synced, so a full disk or a size limit midway leaves the old content whole. The new file
// takes the old one's owner, mode, ACL and extended attributes; the folder is synced after the
// rename. That new file
// has no name while it is written (O_TMPFILE) where the system allows, so no kill can leave it
// behind; elsewhere it is a named one that INT, TERM and HUP remove.

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "folder_files.h"
#include "io_error.h"
#include "mapped_file.h"
#include "temp_file_cleanup.h"
#include "work_file.h"

namespace engine {

// Kernel-made files whose size says nothing of what a read gives: /proc and cgroup files report
// 0, sysfs attributes 4096, whatever they hold.
bool OnPseudoFileSystem(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

void ThrowIoError(const std::string& what, const std::string& name, int err) {
    throw IoError(what + " " + name + ": " + std::strerror(err));
}

namespace {

// Null with errno set to err, whatever the cleanup before it did to errno.
template <typename T>
std::unique_ptr<T> Failed(int err) {
    errno = err;
    return nullptr;
}

template <typename T>
std::unique_ptr<T> FailedDropping(std::unique_ptr<T>& file) {
    int err = errno;
    file.reset();
    return Failed<T>(err);
}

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
        if (!S_ISREG(st.st_mode) || OnPseudoFileSystem(fd_)) return -1;
        return static_cast<std::int64_t>(st.st_size);
    }

    std::shared_ptr<const MappedFile> map() override {
        // A small file is copied: that costs less than a mapping made and undone.
        constexpr std::int64_t kMapFrom = std::int64_t{1} << 20;
        const std::int64_t bytes = size();
        return bytes >= kMapFrom ? MappedFile::Map(fd_, static_cast<std::size_t>(bytes)) : nullptr;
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
            // A descriptor we share (standard output) may have been made non-blocking by
            // another program: wait until it takes more.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
            }
            ThrowIoError("Cannot write", name, errno);
        }
        if (k == 0) ThrowIoError("Cannot write", name, ENOSPC);
        from += k;
        n -= static_cast<std::size_t>(k);
    }
}

// A device, a FIFO, a socket or a descriptor we were given: written directly, never renamed
// over.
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

// ".recode-" and six random letters: short, so that a target whose name is as long as names can
// be still has room beside it.
std::string RandomTempName() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        static std::atomic<unsigned> counter = 0;  // perekod-cli writes files on several threads
        unsigned long seed = static_cast<unsigned long>(std::time(nullptr)) ^
                             (static_cast<unsigned long>(::getpid()) << 16) ^
                             ++counter * 2654435761u;
        for (auto& r : random) r = static_cast<unsigned char>(seed >>= 5);
    }
    std::string name = ".recode-";
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    return name;
}

// A list or value whose size the call gives first, read again while it grows in between. False
// with errno set when it cannot be read.
template <typename Call>
bool ReadSized(Call call, std::string& into) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t n = call(nullptr, 0);
        if (n < 0) return false;
        into.resize(static_cast<std::size_t>(n));
        if (n == 0) return true;
        n = call(into.data(), into.size());
        if (n >= 0) {
            into.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The file whose extended attributes are kept: by its path (a link at its end not followed), or
// by a descriptor open on it, which no rename can take elsewhere.
struct AttributeSource {
    std::string path;
    int fd = -1;

    ssize_t list(char* b, std::size_t n) const {
        return fd >= 0 ? ::flistxattr(fd, b, n) : ::llistxattr(path.c_str(), b, n);
    }
    ssize_t get(const char* name, char* b, std::size_t n) const {
        return fd >= 0 ? ::fgetxattr(fd, name, b, n) : ::lgetxattr(path.c_str(), name, b, n);
    }
};

// What the replaced file had beside its bytes and mode goes to the new file: its extended
// attributes, its access ACL among them (user.*, security.*, and trusted.* for root). Without
// this a file that gave rights to named users or groups would lose the ACL, and the group
// bits of its mode (the ACL's mask) would become the group's own rights. One that cannot be set
// stops the replacing: the old file is left as it was.
void KeepAttributes(const AttributeSource& from, int to, mode_t mode, const std::string& shown) {
    std::string names;
    if (!ReadSized([&](char* b, std::size_t n) { return from.list(b, n); }, names)) {
        if (errno != ENOTSUP) ThrowIoError("Cannot read the extended attributes of", shown, errno);
        names.clear();
    }
    bool hadAcl = false;
    std::string value, present;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.c_str() + at;
        at += std::strlen(name) + 1;
        const auto get = [&](char* b, std::size_t n) { return from.get(name, b, n); };
        if (!ReadSized(get, value)) {
            if (errno == ENODATA) continue;  // removed since the list was read
            ThrowIoError(std::string("Cannot read the extended attribute ") + name + " of", shown,
                         errno);
        }
        hadAcl |= std::strcmp(name, kAccessAcl) == 0;
        // What the new file was given already (a security label of the system's) is not set
        // again, which might not be allowed.
        if (ReadSized([&](char* b, std::size_t n) { return ::fgetxattr(to, name, b, n); },
                      present) &&
            present == value)
            continue;
        if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0)
            ThrowIoError(std::string("Cannot keep the extended attribute ") + name + " of", shown,
                         errno);
    }
    // A folder's default ACL gives a new file one of its own: the old file had none, so its
    // mode alone decides.
    if (!hadAcl) ::fremovexattr(to, kAccessAcl);
    // Setting an ACL sets the permission bits from it and may clear the set-group-ID bit.
    ::fchmod(to, mode);
}

// The new content of a regular file: a file in the target's folder that takes the target's
// place on commit.
class ReplacingOutput : public OutputFile {
  public:
    // Takes dirFd, the target's folder opened with O_PATH; `target` is the name in it.
    // `replaced`: the file it replaces, whose attributes it takes (its descriptor, too, is
    // taken); none for a new name. `stillThere`: the file the target must still be at the
    // commit.
    ReplacingOutput(int dirFd, std::string target, std::string shownName,
                    std::optional<AttributeSource> replaced,
                    std::optional<FileIdentity> stillThere = std::nullopt)
        : dirFd_(dirFd),
          target_(std::move(target)),
          name_(std::move(shownName)),
          replaced_(std::move(replaced)),
          stillThere_(stillThere) {}

    ~ReplacingOutput() override {
        if (fd_ >= 0) ::close(fd_);
        if (replaced_ && replaced_->fd >= 0) ::close(replaced_->fd);
        if (!temp_.empty()) {
            CleanupSignalsBlocked blocked;
            UnregisterTempFile(slot_);
            ::unlinkat(dirFd_, temp_.c_str(), 0);
        }
        ::close(dirFd_);
    }

    // False with errno set when no file can be made in the folder.
    bool open(mode_t mode, const struct stat* replaced) {
        if (!openUnnamed() && !openNamed()) return false;
        // Owner first: a change of owner clears the set-id bits of the mode.
        if (replaced) (void)::fchown(fd_, replaced->st_uid, replaced->st_gid);
        ::fchmod(fd_, mode);
        mode_ = mode;
        return true;
    }

    void writeBlock(const std::uint8_t* from, std::size_t n) override {
        WriteAll(fd_, from, n, name_);
        written_ += static_cast<off_t>(n);
        startWriteBack(kWriteBackStretch);
    }
    bool keepsTargetUntilCommit() const override { return true; }
    std::int64_t size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) ThrowIoError("Cannot get the size of", name_, errno);
        return static_cast<std::int64_t>(st.st_size);
    }
    void commit() override {
        // After the last write, which takes away a file capability (security.capability).
        if (replaced_) KeepAttributes(*replaced_, fd_, mode_, name_);
        // A disk that fails to store the bytes says so here, while the old file still stands.
        // The stretches before were sent on their way as they were written: this waits for
        // them and the last one.
        if (::fsync(fd_) != 0 && errno != EINVAL) ThrowIoError("Cannot write", name_, errno);
        if (temp_.empty()) linkUnnamed();
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) ThrowIoError("Cannot close", name_, errno);
        CleanupSignalsBlocked blocked;
        checkStillThere();
        if (::renameat(dirFd_, temp_.c_str(), dirFd_, target_.c_str()) != 0)
            ThrowIoError("Cannot replace", name_, errno);
        UnregisterTempFile(slot_);
        temp_.clear();
        syncFolder();
    }

  private:
    // Each finished stretch of the new file is handed to the disk while the next is written,
    // so that the commit's fsync waits for the last stretch, not for the whole file. Only
    // started here: a failure is the fsync's to tell.
    static constexpr off_t kWriteBackStretch = off_t{8} << 20;
    void startWriteBack(off_t stretch) {
        if (written_ - sent_ < stretch) return;
        ::sync_file_range(fd_, sent_, written_ - sent_, SYNC_FILE_RANGE_WRITE);
        sent_ = written_;
    }

    // Right before the rename, which would put the new content in place of another file.
    void checkStillThere() const {
        if (!stillThere_) return;
        struct stat now {};
        if (::fstatat(dirFd_, target_.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            IdentityOf(now) != *stillThere_)
            throw FileChanged(name_ + " changed while it was converted; it was not replaced");
    }

    bool openUnnamed() {
        // The name is given on commit through /proc/self/fd; without /proc it could not be.
        if (::access("/proc/self/fd", X_OK) != 0) return false;
        fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        return fd_ >= 0;
    }

    bool openNamed() {
        CleanupSignalsBlocked blocked;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = RandomTempName();
            fd_ = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                temp_ = name;
                slot_ = RegisterTempFile(dirFd_, temp_.c_str());
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // The new name is written in the folder: synced, it survives a power cut, which could
    // otherwise leave the old name, or neither.
    void syncFolder() {
        const int folder = ::openat(dirFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return;  // a folder we may not read: the name is there, only not synced
        const int synced = ::fsync(folder);
        const int err = errno;
        ::close(folder);
        if (synced != 0 && err != EINVAL) ThrowIoError("Cannot write", name_, err);
    }

    // rename() cannot take an unnamed file, and linkat() cannot replace one: name it first.
    void linkUnnamed() {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        CleanupSignalsBlocked blocked;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = RandomTempName();
            if (::linkat(AT_FDCWD, self.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temp_ = name;
                slot_ = RegisterTempFile(dirFd_, temp_.c_str());
                return;
            }
            if (errno != EEXIST) break;
        }
        ThrowIoError("Cannot replace", name_, errno);
    }

    int dirFd_;
    int fd_ = -1;
    std::string target_, name_;
    std::optional<AttributeSource> replaced_;
    std::optional<FileIdentity> stillThere_;
    mode_t mode_ = 0;
    off_t written_ = 0, sent_ = 0;  // bytes written, and of them handed to the disk
    std::string temp_;  // the temporary's name while it has one
    int slot_ = -1;
};

std::string DirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr int kMaxLinks = 40;  // as the kernel allows

// The next name in a chain of symbolic links, or empty when `path` is no link.
std::string NextLink(const std::string& path) {
    char link[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), link, sizeof link);
    if (n <= 0 || n == sizeof link) return {};
    std::string next(link, static_cast<std::size_t>(n));
    return next.starts_with('/') ? next : DirectoryOf(path) + "/" + next;
}

// The name a chain of symbolic links ends at: the name that is no link. Empty (errno ELOOP)
// for a chain too long to follow.
std::string LinkEnd(std::string path) {
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        std::string next = NextLink(path);
        if (next.empty()) return path;
        path = std::move(next);
    }
    errno = ELOOP;
    return {};
}

bool AllDigits(std::string_view s, std::size_t maxLength) {
    if (s.empty() || s.size() > maxLength) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// /proc/self/fd, /dev/fd and what they stand for: the folder of this process's descriptors.
bool IsOwnDescriptorFolder(const std::string& folder) {
    char resolved[PATH_MAX];
    // Without /proc mounted these do not resolve; their spelling still says what they are.
    const std::string canonical = ::realpath(folder.c_str(), resolved) ? resolved : folder;
    std::string_view dir = canonical;
    if (dir == "/proc/self/fd" || dir == "/proc/thread-self/fd" || dir == "/dev/fd") return true;
    const std::string ownProc = "/proc/" + std::to_string(::getpid()) + "/";
    if (!dir.starts_with(ownProc)) return false;
    dir.remove_prefix(ownProc.size());
    if (dir == "fd") return true;
    // task/<thread>/fd
    if (!dir.starts_with("task/") || !dir.ends_with("/fd")) return false;
    return AllDigits(dir.substr(5, dir.size() - 8), 10);
}

constexpr int kNotADescriptor = -2;

// The descriptor that a name such as /dev/stdout, /dev/fd/N or /proc/self/fd/N leads to, -1
// when it leads to one that is not open, kNotADescriptor for any other name.
int DescriptorNamed(std::string path) {
    for (int hop = 0; hop <= kMaxLinks && !path.empty(); ++hop) {
        const std::string base = BaseOf(path);
        if (AllDigits(base, 9) && IsOwnDescriptorFolder(DirectoryOf(path))) {
            int fd = std::atoi(base.c_str());
            return ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
        }
        path = NextLink(path);
    }
    return kNotADescriptor;
}

// umask() reads the mask only by setting it, and for that moment every thread of the process
// would create files under the wrong mask (perekod-cli writes on several threads); Linux shows
// the mask in /proc/self/status without touching it.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    static std::mutex settingIt;
    std::lock_guard lock(settingIt);
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mode_t DefaultFileMode() {
    return 0666 & ~CurrentUmask();
}

// The file at the end of the links from `name` is made anew in its folder; `replaced` is the
// file it replaces, or null for a new name.
std::unique_ptr<OutputFile> CreateReplacing(const std::string& name, const struct stat* replaced) {
    const std::string end = LinkEnd(name);
    if (end.empty()) return nullptr;
    const std::string base = BaseOf(end);
    if (base.empty() || base == "." || base == "..") return Failed<OutputFile>(EISDIR);
    int dirFd = ::open(DirectoryOf(end).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return nullptr;
    std::optional<AttributeSource> source;
    if (replaced) source = AttributeSource{end};
    auto output = std::make_unique<ReplacingOutput>(dirFd, base, name, std::move(source));
    mode_t mode = replaced ? (replaced->st_mode & 07777) : DefaultFileMode();
    if (!output->open(mode, replaced)) {
        std::unique_ptr<OutputFile> dropped = std::move(output);
        return FailedDropping(dropped);
    }
    return output;
}

std::unique_ptr<OutputFile> OpenDirect(const std::string& name, int fd) {
    if (fd < 0) return nullptr;
    return std::make_unique<DirectOutput>(fd, name);
}

class PosixFileSystem : public FileSystem {
  public:
    explicit PosixFileSystem(bool waitForWriters) : waitForWriters_(waitForWriters) {}

    std::unique_ptr<InputFile> openForReading(const std::string& name) override {
        // Non-blocking, so that a FIFO without a writer does not hang the open; or, asked to
        // wait for one, a FIFO opened as cat opens it.
        struct stat named {};
        const bool fifo =
            waitForWriters_ && ::stat(name.c_str(), &named) == 0 && S_ISFIFO(named.st_mode);
        int fd = ::open(name.c_str(), O_RDONLY | (fifo ? 0 : O_NONBLOCK) | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        auto input = std::make_unique<PosixInput>(fd, name);
        struct stat st {};
        if (::fstat(fd, &st) != 0) return FailedDropping(input);
        if (S_ISDIR(st.st_mode)) {
            input.reset();
            return Failed<InputFile>(EISDIR);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return input;
    }

    std::unique_ptr<OutputFile> createForWriting(const std::string& name) override {
        if (name.empty()) return Failed<OutputFile>(ENOENT);
        // One of our own descriptors (standard output, say) is shared, whatever it is, so that
        // its offset and append mode hold: "cmd -o /dev/stdout >> log" appends to the log.
        if (int fd = DescriptorNamed(name); fd != kNotADescriptor) {
            if (fd < 0) return Failed<OutputFile>(EBADF);
            return OpenDirect(name, ::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        }
        // Decided by what the name leads to, never by how it is spelt.
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) {
            // A loop, a file used as a folder, a folder we may not search: as the shell would.
            if (errno != ENOENT) return nullptr;
            return CreateReplacing(name, nullptr);
        }
        if (S_ISDIR(st.st_mode)) return Failed<OutputFile>(EISDIR);
        if (!S_ISREG(st.st_mode))
            return OpenDirect(name, ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        // A file marked read-only stays unwritten even for a user whose rights would allow it.
        if ((st.st_mode & 0222) == 0) return Failed<OutputFile>(EACCES);
        int probe = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) return nullptr;
        ::close(probe);
        return CreateReplacing(name, &st);
    }

  private:
    const bool waitForWriters_;
};

}  // namespace

FileSystem& RealFileSystem() {
    static PosixFileSystem files(false);
    return files;
}

FileSystem& RealFileSystemWaitingForWriters() {
    static PosixFileSystem files(true);
    return files;
}

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Folder Folder::Open(const std::string& path) {
    return Folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Folder Folder::below(const std::string& name, bool create) const {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        errno = EINVAL;
        return Folder();
    }
    if (create && ::mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST) return Folder();
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return Folder(fd);
    // O_DIRECTORY answers a link with ENOTDIR, as it answers a file.
    const int err = errno;
    struct stat st {};
    errno = err == ENOTDIR && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(st.st_mode)
                ? ELOOP
                : err;
    return Folder();
}

FileIdentity Folder::identity() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? IdentityOf(st) : FileIdentity{};
}

std::unique_ptr<InputFile> OpenInFolder(const Folder& folder, const std::string& name,
                                        const std::string& shown, FileIdentity* opened) {
    const int fd = ::openat(folder.fd(), name.c_str(),
                            O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto input = std::make_unique<PosixInput>(fd, shown);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return FailedDropping(input);
    if (S_ISDIR(st.st_mode)) {
        input.reset();
        return Failed<InputFile>(EISDIR);
    }
    if (opened) *opened = IdentityOf(st);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return input;
}

std::unique_ptr<OutputFile> CreateInFolder(const Folder& folder, const std::string& name,
                                           const std::string& shown,
                                           const FileIdentity* replacing) {
    const auto changed = [&shown] {
        return FileChanged(shown + " changed while it was converted; it was not replaced");
    };
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Failed<OutputFile>(EISDIR);
    struct stat st {};
    if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return nullptr;
        if (replacing) throw changed();
        const int dirFd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
        if (dirFd < 0) return nullptr;
        auto output = std::make_unique<ReplacingOutput>(dirFd, name, shown, std::nullopt);
        if (!output->open(DefaultFileMode(), nullptr)) {
            std::unique_ptr<OutputFile> dropped = std::move(output);
            return FailedDropping(dropped);
        }
        return output;
    }
    if (replacing && IdentityOf(st) != *replacing) throw changed();
    if (S_ISLNK(st.st_mode)) return Failed<OutputFile>(ELOOP);
    if (S_ISDIR(st.st_mode)) return Failed<OutputFile>(EISDIR);
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return Failed<OutputFile>(EACCES);
    // The target opened for writing is what decides, as in createForWriting; a regular file's
    // descriptor then gives the attributes to keep.
    const int fd = ::openat(
        folder.fd(), name.c_str(),
        O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | (S_ISREG(st.st_mode) ? O_NONBLOCK : 0));
    if (fd < 0) return nullptr;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        const int err = errno;
        ::close(fd);
        return Failed<OutputFile>(err);
    }
    if (replacing && IdentityOf(opened) != *replacing) {
        ::close(fd);
        throw changed();
    }
    if (!S_ISREG(opened.st_mode)) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return OpenDirect(shown, fd);
    }
    const int dirFd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (dirFd < 0) {
        const int err = errno;
        ::close(fd);
        return Failed<OutputFile>(err);
    }
    auto output = std::make_unique<ReplacingOutput>(dirFd, name, shown, AttributeSource{{}, fd},
                                                    IdentityOf(opened));
    if (!output->open(opened.st_mode & 07777, &opened)) {
        std::unique_ptr<OutputFile> dropped = std::move(output);
        return FailedDropping(dropped);
    }
    return output;
}

int OwnDescriptorNamed(const std::string& name) {
    const int fd = DescriptorNamed(name);
    return fd >= 0 ? fd : -1;
}

}  // namespace engine
