/*
 * Keeps whole files as strings in a map and serves them through the ordinary file interfaces. An
 * input shares the stored string and walks it with its own position; an output gathers bytes
 * privately and puts them in the map on commit, so one dropped uncommitted changes no file. Both
 * log each request in the file system's lists before they check whether it is the one to fail.
 */
#include "memory_files.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "io_error.h"

namespace engine {

namespace {

template <typename T>
std::unique_ptr<T> Failed(int err) {
    errno = err;
    return nullptr;
}

}  // namespace

class MemoryFileSystem::Input : public InputFile {
  public:
    Input(MemoryFileSystem& files, std::string name, std::shared_ptr<const std::string> bytes,
          std::int64_t size)
        : files_(files), name_(std::move(name)), bytes_(std::move(bytes)), size_(size) {}

    std::size_t readBlock(std::uint8_t* into, std::size_t max) override {
        files_.reads.push_back(max);
        // The request was just logged, so its index is size() - 1: failingRead 0 fails the first
        // read of all. Unset, it equals no index. The throw comes before pos_ moves.
        if (files_.failingRead == files_.reads.size() - 1) ThrowIoError("Cannot read", name_, EIO);
        const std::size_t n = std::min(max, bytes_->size() - pos_);
        std::copy_n(bytes_->data() + pos_, n, into);
        pos_ += n;
        return n;
    }
    std::int64_t size() override { return size_; }

  private:
    MemoryFileSystem& files_;
    std::string name_;
    std::shared_ptr<const std::string> bytes_;
    std::int64_t size_;
    std::size_t pos_ = 0;
};

class MemoryFileSystem::Output : public OutputFile {
  public:
    Output(MemoryFileSystem& files, std::string name) : files_(files), name_(std::move(name)) {}

    void writeBlock(const std::uint8_t* from, std::size_t n) override {
        // A logic_error, not an IoError: no caller may take it for a disk failure and go on.
        if (committed_) throw std::logic_error("write to " + name_ + " after its commit");
        files_.writes.push_back(n);
        if (files_.failingWrite == files_.writes.size() - 1)
            ThrowIoError("Cannot write", name_, ENOSPC);
        // Counted apart from bytes_, so size() holds even when the bytes are not kept.
        size_ += static_cast<std::int64_t>(n);
        if (files_.keepWrittenBytes) bytes_.append(reinterpret_cast<const char*>(from), n);
    }
    std::int64_t size() override { return size_; }
    bool keepsTargetUntilCommit() const override { return true; }
    void commit() override {
        if (committed_) throw std::logic_error("second commit of " + name_);
        committed_ = true;
        // add() puts a new string in the map, so inputs already open on this name read the old one
        // to its end.
        if (files_.keepWrittenBytes) files_.add(name_, std::move(bytes_));
    }

  private:
    MemoryFileSystem& files_;
    std::string name_;
    std::string bytes_;
    std::int64_t size_ = 0;
    bool committed_ = false;
};

void MemoryFileSystem::add(const std::string& name, std::string bytes) {
    // A size reported for the earlier content must not outlast it.
    reportedSizes_.erase(name);
    files_[name] = std::make_shared<const std::string>(std::move(bytes));
}

void MemoryFileSystem::add(const std::string& name, std::string bytes, std::int64_t reportedSize) {
    // This has to come first, since it erases the reported size set next.
    add(name, std::move(bytes));
    reportedSizes_[name] = reportedSize;
}

bool MemoryFileSystem::isFolder(const std::string& name) const {
    const std::string below = name.ends_with('/') ? name : name + "/";
    // The map is sorted, so the first name not below "dir/" decides: "dir/a.txt" makes "dir" a
    // folder, while "dir.txt" sorts before it and "dirs" fails the prefix test.
    auto it = files_.lower_bound(below);
    return it != files_.end() && it->first.starts_with(below);
}

const std::string* MemoryFileSystem::find(const std::string& name) const {
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : it->second.get();
}

std::unique_ptr<InputFile> MemoryFileSystem::openForReading(const std::string& name) {
    if (isFolder(name)) return Failed<InputFile>(EISDIR);
    auto it = files_.find(name);
    if (it == files_.end()) return Failed<InputFile>(ENOENT);
    auto reported = reportedSizes_.find(name);
    // Only size() gives the reported figure; readBlock stops where the stored bytes end.
    const std::int64_t size = reported != reportedSizes_.end()
                                  ? reported->second
                                  : static_cast<std::int64_t>(it->second->size());
    return std::make_unique<Input>(*this, name, it->second, size);
}

std::unique_ptr<OutputFile> MemoryFileSystem::createForWriting(const std::string& name) {
    if (name.empty()) return Failed<OutputFile>(ENOENT);
    if (isFolder(name)) return Failed<OutputFile>(EISDIR);
    return std::make_unique<Output>(*this, name);
}

}  // namespace engine
