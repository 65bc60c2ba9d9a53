#pragma once
// The one progress line of a batch on a terminal: files done of all, bytes, rate, the file
// being done. Called from every worker thread.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace cli {

class BatchProgress {
  public:
    // Shows nothing unless `shown`.
    BatchProgress(bool shown, std::size_t files, std::int64_t bytes);
    void started(const std::string& file);
    void finished(std::int64_t bytes);
    // Clears the line, so that what follows starts at the line's beginning.
    void end();

  private:
    void draw(bool now);

    const bool shown_;
    const std::size_t files_;
    const std::int64_t bytes_;
    const std::size_t columns_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::chrono::steady_clock::time_point drawn_{};
    std::size_t filesDone_ = 0;
    std::int64_t bytesDone_ = 0;
    std::string current_;
};

}  // namespace cli
