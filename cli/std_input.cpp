#include "std_input.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "io_error.h"
#include "mapped_file.h"

namespace cli {
namespace {

[[noreturn]] void ThrowReadFailure(int error) {
    throw engine::IoError(std::string("Cannot read the standard input: ") + std::strerror(error));
}

// A pipe, a terminal, a socket or a device: read as it comes, once. Descriptor 0 is borrowed,
// never closed, so that a later reader goes on from here.
class StreamInput : public engine::InputFile {
  public:
    std::size_t readBlock(std::uint8_t* into, std::size_t max) override {
        std::size_t got = 0;
        while (got < max && !ended) {
            const ssize_t n = ::read(STDIN_FILENO, into + got, max - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n == 0) {
                // A terminal's end of input (Ctrl+D) is told once: a read after it would wait
                // for more typing.
                ended = true;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Another program made the pipe non-blocking: wait for its writer.
                pollfd ready{STDIN_FILENO, POLLIN, 0};
                if (::poll(&ready, 1, -1) < 0 && errno != EINTR) ThrowReadFailure(errno);
            } else if (errno != EINTR) {
                ThrowReadFailure(errno);
            }
        }
        return got;
    }
    std::int64_t size() override { return -1; }

  private:
    // For every reader of standard input: it has ended.
    static inline std::atomic<bool> ended = false;
};

// A regular file given as "< FILE": from the offset the shell (or an earlier reader) left,
// by pread, so that each opening reads the same bytes, as a file opened by name does.
class RegularInput : public engine::InputFile {
  public:
    explicit RegularInput(off_t start) : start_(start), at_(start) {}

    std::size_t readBlock(std::uint8_t* into, std::size_t max) override {
        std::size_t got = 0;
        while (got < max) {
            const ssize_t n = ::pread(STDIN_FILENO, into + got, max - got, at_);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
                at_ += n;
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                ThrowReadFailure(errno);
            }
        }
        return got;
    }

    std::int64_t size() override {
        struct stat st {};
        if (::fstat(STDIN_FILENO, &st) != 0) ThrowReadFailure(errno);
        return st.st_size > start_ ? static_cast<std::int64_t>(st.st_size - start_) : 0;
    }

    std::shared_ptr<const engine::MappedFile> map() override {
        // As a file opened by name: a small one is copied, and a mapping starts at the file's
        // first byte, so only a file read from its start is mapped.
        constexpr std::int64_t kMapFrom = std::int64_t{1} << 20;
        const std::int64_t bytes = size();
        return start_ == 0 && bytes >= kMapFrom
                   ? engine::MappedFile::Map(STDIN_FILENO, static_cast<std::size_t>(bytes))
                   : nullptr;
    }

  private:
    const off_t start_;
    off_t at_;
};

class Files : public engine::FileSystem {
  public:
    std::unique_ptr<engine::InputFile> openForReading(const std::string& name) override {
        if (IsStandardInput(name)) return OpenStandardInput();
        return engine::RealFileSystemWaitingForWriters().openForReading(name);
    }
    std::unique_ptr<engine::OutputFile> createForWriting(const std::string& name) override {
        return engine::RealFileSystemWaitingForWriters().createForWriting(name);
    }
};

}  // namespace

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::unique_ptr<engine::InputFile> OpenStandardInput() {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode) || engine::OnPseudoFileSystem(STDIN_FILENO)) return std::make_unique<StreamInput>();
    // Where the shell left it, taken once: every opening starts there.
    static std::once_flag taken;
    static off_t start = 0;
    std::call_once(taken, [] {
        const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
        start = at > 0 ? at : 0;
    });
    return std::make_unique<RegularInput>(start);
}

engine::FileSystem& CommandLineFiles() {
    static Files files;
    return files;
}

}  // namespace cli
