#include "temp_file_cleanup.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace engine {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Fixed storage: the handler may neither allocate nor take a lock.
struct Slot {
    static constexpr int kFree = -1, kFilling = -2;
    std::atomic<int> dirFd{kFree};
    char name[32] = {};
};
// perekod-cli -j N holds up to one named temporary per thread; more threads than slots would
// leave the extra temporaries unregistered.
std::array<Slot, 256> slots;
static_assert(std::atomic<int>::is_always_lock_free);

void RemoveTempFilesAndDie(int sig) {
    for (Slot& slot : slots) {
        int dirFd = slot.dirFd.load();
        if (dirFd >= 0) ::unlinkat(dirFd, slot.name, 0);
    }
    // SA_RESETHAND restored the default action and SA_NODEFER lets it act at once.
    ::raise(sig);
}

void InstallHandlers() {
    for (int sig : kSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0) continue;
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTempFilesAndDie;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(sig, &action, nullptr);
    }
}

}  // namespace

CleanupSignalsBlocked::CleanupSignalsBlocked() {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : kSignals) sigaddset(&block, sig);
    ::pthread_sigmask(SIG_BLOCK, &block, &old_);
}

CleanupSignalsBlocked::~CleanupSignalsBlocked() {
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

int RegisterTempFile(int dirFd, const char* name) {
    static std::once_flag installed;
    std::call_once(installed, InstallHandlers);
    if (std::strlen(name) >= sizeof Slot::name) return -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = Slot::kFree;
        if (!slots[i].dirFd.compare_exchange_strong(expected, Slot::kFilling)) continue;
        std::strcpy(slots[i].name, name);
        slots[i].dirFd.store(dirFd);
        return static_cast<int>(i);
    }
    return -1;
}

void UnregisterTempFile(int slot) {
    if (slot >= 0) slots[static_cast<std::size_t>(slot)].dirFd.store(Slot::kFree);
}

}  // namespace engine
