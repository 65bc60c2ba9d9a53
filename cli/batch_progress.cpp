/*
 * Redraws one status line on stderr, in place, as a batch runs. The workers' calls to started and
 * finished change the shared counts and the current name under one mutex, then call draw, which
 * relies on that lock being held. Most of the care goes into keeping the line within the
 * terminal's width.
 */
#include "batch_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cp1251.h"
#include "std_streams.h"

namespace cli {
namespace {

std::string Megabytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

// The name's last `keep` bytes at most, "..." in front when cut, cut at a character's start.
std::string Tail(const std::string& utf8, std::size_t keep) {
    if (utf8.size() <= keep) return utf8;
    // With `keep` 3 or less nothing of the name is left but the dots; with 10, the last 7 bytes
    // follow them.
    std::size_t from = utf8.size() - (keep > 3 ? keep - 3 : 0);
    while (from < utf8.size() && (static_cast<unsigned char>(utf8[from]) & 0xC0) == 0x80) ++from;
    std::string tail = "...";
    tail.append(utf8, from);
    return tail;
}

// A line longer than the terminal wraps, and "\r" then no longer rewrites it.
std::size_t TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

BatchProgress::BatchProgress(bool shown, std::size_t files, std::int64_t bytes)
    : shown_(shown), files_(files), bytes_(bytes), columns_(shown ? TerminalColumns() : 80) {}

void BatchProgress::started(const std::string& file) {
    if (!shown_) return;
    std::lock_guard lock(mutex_);
    current_ = file;
    draw(false);
}

void BatchProgress::finished(std::int64_t bytes) {
    if (!shown_) return;
    std::lock_guard lock(mutex_);
    ++filesDone_;
    bytesDone_ += bytes;
    // The last file forces the drawing, so the final counts show even within 100 ms of the
    // previous one.
    draw(filesDone_ == files_);
}

void BatchProgress::end() {
    // Takes no lock, so it belongs after the workers' last call.
    if (shown_) (void)WriteAll(STDERR_FILENO, "\r\033[K");
}

void BatchProgress::draw(bool now) {
    using namespace std::chrono;
    const auto t = steady_clock::now();
    // A terminal that is redrawn for every small file slows the batch down.
    if (!now && t - drawn_ < milliseconds(100)) return;
    drawn_ = t;
    const double seconds = duration<double>(t - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(bytesDone_) / seconds : 0;
    char counts[128];
    std::snprintf(counts, sizeof counts, "%zu/%zu files, %s of %s, %s/s  ", filesDone_, files_,
                  Megabytes(bytesDone_).c_str(), Megabytes(bytes_).c_str(),
                  Megabytes(static_cast<std::int64_t>(rate)).c_str());
    const std::string name = engine::MessageToUtf8(current_, engine::Controls::Picture);
    // One column stays free: 80 columns and 50 bytes of counts leave 29 for the name. A narrow
    // terminal still gets 4, dots included.
    const std::size_t room =
        columns_ > std::strlen(counts) + 4 ? columns_ - std::strlen(counts) - 1 : 4;
    std::string line = "\r";
    line.append(counts).append(Tail(name, room)).append("\033[K");
    (void)WriteAll(STDERR_FILENO, line);
}

}  // namespace cli
