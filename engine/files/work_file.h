#pragma once
// The files the engine reads and writes, behind a small seam so that tests can count the
// requests and make one fail.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class MappedFile;

class InputFile {
  public:
    virtual ~InputFile() = default;
    // Reads up to max bytes; fewer only at the end of the file. Throws IoError.
    virtual std::size_t readBlock(std::uint8_t* into, std::size_t max) = 0;
    // The size of a regular file; -1 when it is not known before the end is read: a pipe, a
    // FIFO, a device, a /proc or /sys file (they report 0 or 4096 whatever they hold). Only a
    // size of 0 means an empty file. Throws IoError.
    virtual std::int64_t size() = 0;
    // The bytes of a regular file, mapped read-only: the hex view shows them without a copy.
    // Null when the file cannot be mapped (a stream, a file in memory); its readers then keep
    // copies of what they need.
    virtual std::shared_ptr<const MappedFile> map() { return nullptr; }
};

class OutputFile {
  public:
    virtual ~OutputFile() = default;
    // Writes all n bytes or throws IoError.
    virtual void writeBlock(const std::uint8_t* from, std::size_t n) = 0;
    virtual std::int64_t size() = 0;
    // Makes the written bytes the target's content. Until then the target is untouched;
    // an OutputFile destroyed without commit leaves no trace. Throws IoError.
    virtual void commit() = 0;
    // Whether that holds: false for a target that takes each block as it comes (a device, a
    // pipe, standard output), whose writer must hold back what may yet be taken back.
    virtual bool keepsTargetUntilCommit() const { return false; }
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Null when the file cannot be opened for reading; errno then holds the reason (ENOENT,
    // EACCES, EISDIR for a directory, ELOOP, ...), for the caller to take before its next call.
    virtual std::unique_ptr<InputFile> openForReading(const std::string& name) = 0;
    // Null when the target cannot be written (a directory, a read-only file, a missing folder,
    // a loop of symbolic links); errno then holds the reason, as for openForReading.
    // What the name leads to decides how it is written: a regular file or a new name is
    // replaced whole on commit (a new file, so hard links to the old one keep the old content);
    // a device, FIFO or socket is written directly; a name of one of the process's own
    // descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N) writes through that descriptor,
    // keeping its offset and append mode, whatever file it is.
    virtual std::unique_ptr<OutputFile> createForWriting(const std::string& name) = 0;
};

// The real file system (POSIX). A FIFO without a writer reads as empty: a window must not hang.
FileSystem& RealFileSystem();
// The same, but a FIFO is read as cat reads it: its writer is waited for.
FileSystem& RealFileSystemWaitingForWriters();

// Whether the open file is kernel-made (/proc, /sys, cgroups): its size says nothing of what a
// read gives, so it is read as a stream.
bool OnPseudoFileSystem(int fd);

// The descriptor of this process that `name` stands for (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N), which createForWriting writes through; -1 for any other name, or for one of
// a descriptor that is not open.
int OwnDescriptorNamed(const std::string& name);

}  // namespace engine
