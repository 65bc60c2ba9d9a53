#pragma once
// Gauge1: a progress bar with a percentage text over 64-bit positions (files beyond 2 GiB),
// repainted at most every 50 ms so that a long read is not slowed by painting.

#include <QElapsedTimer>
#include <cstdint>

class QProgressBar;

namespace recode {

class Gauge {
  public:
    explicit Gauge(QProgressBar* bar);

    void setMax(std::int64_t max);
    void setProgress(std::int64_t progress);
    std::int64_t progress() const { return progress_; }
    void setVisible(bool visible);

  private:
    void show();

    QProgressBar* bar_;
    std::int64_t max_ = 0;
    std::int64_t progress_ = 0;
    QElapsedTimer sinceRepaint_;
};

}  // namespace recode
