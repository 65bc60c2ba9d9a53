#pragma once
// Named temporary files that an interrupted program removes on its way out: on SIGINT, SIGTERM
// or SIGHUP the names registered here are unlinked before the signal's default action ends the
// process. A signal that was ignored or had a handler of its own when the first name was
// registered keeps it. SIGKILL cannot be caught; an unnamed temporary (O_TMPFILE) is what
// survives that.

#include <csignal>

namespace engine {

// Blocks the three signals in this thread while alive, so that a file is never created without
// being registered, nor renamed while still registered.
class CleanupSignalsBlocked {
  public:
    CleanupSignalsBlocked();
    ~CleanupSignalsBlocked();
    CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
    CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

  private:
    sigset_t old_;
};

// Registers the entry `name` (a short name, no slash) of the folder open as dirFd. Returns a
// slot for UnregisterTempFile, or -1 when all slots are taken (the name is then not removed on
// a signal). Call with the signals blocked.
int RegisterTempFile(int dirFd, const char* name);
void UnregisterTempFile(int slot);

}  // namespace engine
