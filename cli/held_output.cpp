/*
 * Passes written bytes to a target, holding them back first if the target cannot keep its old
 * content until commit. Held bytes gather in memory and move to a temporary file once they outgrow
 * it; release sends them on in order and ends the holding, and commit releases before it commits
 * the target.
 */
#include "held_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "io_error.h"
#include "std_streams.h"
#include "temp_file_cleanup.h"

namespace cli {
namespace {

constexpr std::size_t kHeldInMemory = 4 << 20;
constexpr std::size_t kCopyBlock = 1 << 20;

std::string TempFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

[[noreturn]] void ThrowFailure(const std::string& what, const std::string& folder, int error) {
    throw engine::IoError("Cannot hold the output in a temporary file in " + folder + " (" + what +
                          "): " + std::strerror(error));
}

// A file without a name, so that nothing is left behind however the program ends; where the
// system cannot make one, a named one unlinked at once.
int OpenUnnamed(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "/.recode-XXXXXX";
    // No signal between the creation and the unlink.
    engine::CleanupSignalsBlocked blocked;
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) ThrowFailure("create", folder, errno);
    ::unlink(name.c_str());
    return fd;
}

}  // namespace

// Asks target_, not the parameter, which is already moved from; this relies on target_ being
// declared before holding_.
HeldOutput::HeldOutput(std::unique_ptr<engine::OutputFile> target)
    : target_(std::move(target)), holding_(!target_->keepsTargetUntilCommit()) {}

HeldOutput::~HeldOutput() {
    if (spill_ >= 0) ::close(spill_);
}

void HeldOutput::writeBlock(const std::uint8_t* from, std::size_t n) {
    if (!holding_) {
        // The limit is 4 MiB in all: with 3 MiB held, a 2 MiB block sends everything to the file.
        // Once that is open, even small blocks follow, which keeps the order.
        target_->writeBlock(from, n);
    } else if (spill_ < 0 && memory_.size() + n <= kHeldInMemory) {
        memory_.append(reinterpret_cast<const char*>(from), n);
    } else {
        spill(from, n);
    }
    size_ += static_cast<std::int64_t>(n);
}

void HeldOutput::spill(const std::uint8_t* from, std::size_t n) {
    if (spill_ < 0) {
        spillFolder_ = TempFolder();
        spill_ = OpenUnnamed(spillFolder_);
        if (int error = WriteAll(spill_, memory_)) ThrowFailure("write", spillFolder_, error);
        // The swap gives the memory back, where clear() could keep its capacity.
        std::string().swap(memory_);
    }
    if (int error = WriteAll(spill_, {reinterpret_cast<const char*>(from), n}))
        ThrowFailure("write", spillFolder_, error);
}

void HeldOutput::release() {
    if (!holding_) return;
    holding_ = false;
    if (spill_ < 0) {
        target_->writeBlock(reinterpret_cast<const std::uint8_t*>(memory_.data()), memory_.size());
        std::string().swap(memory_);
        return;
    }
    std::vector<std::uint8_t> block(kCopyBlock);
    for (off_t at = 0;;) {
        // Reads by offset, since the writes left the descriptor's position at the end.
        ssize_t got = ::pread(spill_, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowFailure("read", spillFolder_, errno);
        if (got == 0) break;
        target_->writeBlock(block.data(), static_cast<std::size_t>(got));
        at += got;
    }
    ::close(spill_);
    // Keeps the destructor from closing the descriptor twice.
    spill_ = -1;
}

void HeldOutput::commit() {
    release();
    target_->commit();
}

}  // namespace cli
