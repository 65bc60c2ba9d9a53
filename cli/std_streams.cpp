/*
 * Writes whole buffers despite partial, interrupted or blocked writes, and remembers in a flag
 * that a line to stderr failed.
 */
#include "std_streams.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cp1251.h"

namespace cli {

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t k = ::write(fd, bytes.data(), bytes.size());
        if (k > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(k));
        } else if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A terminal or pipe that another program made non-blocking answers EAGAIN when full.
            pollfd ready{fd, POLLOUT, 0};
            // An interrupted wait is no failure: the loop simply tries the write again.
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
        } else if (k < 0 && errno != EINTR) {
            return errno;
        } else if (k == 0) {
            // A write that takes nothing sets no errno, and retrying could loop forever.
            return EIO;
        }
    }
    return 0;
}

namespace {
// Never cleared, so one failure counts until the run ends.
bool errorOutputFailed = false;
}  // namespace

void PrintError(std::string_view message) {
    if (WriteAll(STDERR_FILENO, engine::MessageToUtf8(message, engine::Controls::Picture) + "\n"))
        errorOutputFailed = true;
}

bool ErrorOutputFailed() {
    return errorOutputFailed;
}

}  // namespace cli
