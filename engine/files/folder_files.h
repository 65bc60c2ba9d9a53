#pragma once
// Files reached through their folder's descriptor, for work over a tree that another program may
// change meanwhile: each name is looked up in the folder it was found in, and a symbolic link
// met there is never followed, so that no read or write leads out of the tree.

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "work_file.h"

namespace engine {

// Which file a name stood for: another one under the same name is another file.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity IdentityOf(const struct stat& st);

// An open folder; closed with it.
class Folder {
  public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Folder& operator=(Folder&& other) noexcept;

    // The folder `path`, its links followed: the user named it. Invalid with errno set when it
    // cannot be opened.
    static Folder Open(const std::string& path);
    // The folder `name` in this one (one name, no slash), never through a symbolic link: errno
    // ELOOP when it is one, ENOTDIR when it is no folder. With `create` it is made when missing.
    Folder below(const std::string& name, bool create) const;

    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // The folder's identity; a zero one when it cannot be had.
    FileIdentity identity() const;

  private:
    explicit Folder(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The file `name` in `folder`, opened for reading without following a link there (null with
// errno ELOOP when it is one; errno as for FileSystem::openForReading otherwise). `opened`
// receives the identity of the file opened; `shown` names it in errors.
std::unique_ptr<InputFile> OpenInFolder(const Folder& folder, const std::string& name,
                                        const std::string& shown, FileIdentity* opened);

// The target `name` in `folder`, written as FileSystem::createForWriting writes a name (a regular
// file replaced whole on commit, keeping its owner, mode, ACL and extended attributes; a device
// or FIFO written directly), but never through a link: a symbolic link there gives null with
// errno ELOOP. With `replacing`, the target must be that file, also when the commit renames over
// it; otherwise FileChanged is thrown and nothing is written. Null with errno when the target
// cannot be written.
std::unique_ptr<OutputFile> CreateInFolder(const Folder& folder, const std::string& name,
                                           const std::string& shown, const FileIdentity* replacing);

}  // namespace engine
