#pragma once
// Gauge1: a progress bar with a percentage text over 64-bit positions (files beyond 2 GiB),
// repainted at most every 50 ms so that a long read is not slowed by painting. It shows itself
// only once the work has gone on for kShowAfterMs: work that ends sooner would only flash it,
// and its strip below the views would lay them out and paint them twice.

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
    // Wanted or not: a wanted gauge shows at the first progress kShowAfterMs after this.
    void setVisible(bool visible);

    static constexpr qint64 kShowAfterMs = 200;

  private:
    void show();

    QProgressBar* bar_;
    std::int64_t max_ = 0;
    std::int64_t progress_ = 0;
    QElapsedTimer sinceRepaint_;
    bool wanted_ = false;
    QElapsedTimer sinceWanted_;
};

}  // namespace recode
