#include "mapped_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace engine {
namespace {

// The mappings the handler may mend. A signal handler cannot take a lock, so the table is a
// fixed array of atomics: a slot is claimed with a compare-and-swap of its start.
struct Slot {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> shrank{false};
};
constexpr int kSlots = 64;
Slot slots[kSlots];

struct sigaction previousAction;
std::once_flag installed;
std::uintptr_t pageSize;  // taken before the handler is installed: sysconf is no signal call

void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : slots) {
        const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= slot.end.load(std::memory_order_acquire))
            continue;
        // Past the file's end: a page of zeros takes the missing page's place, and the access
        // is made again on return.
        void* at = reinterpret_cast<void*>(address & ~(pageSize - 1));
        if (::mmap(at, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
            MAP_FAILED) {
            slot.shrank.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    // Not one of ours: whoever handled it before, or the default action.
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) {
            previousAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);  // the access faults again and ends the program as it would have
}

void InstallHandler() {
    pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace

std::shared_ptr<const MappedFile> MappedFile::Map(int fd, std::size_t length) {
    if (length == 0) return nullptr;
    std::call_once(installed, InstallHandler);
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    // A slot is first reserved with a start no address reaches, then filled, then opened.
    constexpr std::uintptr_t kReserved = ~std::uintptr_t{0};
    for (int k = 0; k < kSlots; ++k) {
        std::uintptr_t free = 0;
        if (!slots[k].start.compare_exchange_strong(free, kReserved, std::memory_order_acq_rel))
            continue;
        slots[k].shrank.store(false, std::memory_order_relaxed);
        slots[k].end.store(start + length, std::memory_order_relaxed);
        slots[k].start.store(start, std::memory_order_release);
        return std::shared_ptr<const MappedFile>(new MappedFile(
            static_cast<const std::uint8_t*>(p), length, k, ::fcntl(fd, F_DUPFD_CLOEXEC, 0)));
    }
    // Every slot taken: a mapping the handler could not mend is not made.
    ::munmap(p, length);
    return nullptr;
}

MappedFile::~MappedFile() {
    slots[slot_].start.store(0, std::memory_order_release);
    ::munmap(const_cast<std::uint8_t*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
}

std::size_t MappedFile::copyOut(std::size_t offset, std::uint8_t* into, std::size_t n,
                                int* error) const {
    if (fd_ < 0) {
        // No descriptor of its own: the mapping, as far as it goes.
        const std::size_t k = offset < size_ ? std::min(n, size_ - offset) : 0;
        if (k > 0) std::memcpy(into, data_ + offset, k);
        return k;
    }
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_, into + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && error) *error = errno;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

bool MappedFile::shrank() const {
    return slots[slot_].shrank.load(std::memory_order_acquire);
}

}  // namespace engine
