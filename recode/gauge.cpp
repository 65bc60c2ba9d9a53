#include "gauge.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace recode {
namespace {
// The bar's own range is an int; positions are scaled to it.
constexpr int kSteps = 10000;
constexpr qint64 kRepaintEveryMs = 50;
}  // namespace

Gauge::Gauge(QProgressBar* bar) : bar_(bar) {
    bar_->setRange(0, kSteps);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%p%"));
    bar_->setTextVisible(true);
    bar_->setAlignment(Qt::AlignCenter);
}

void Gauge::setMax(std::int64_t max) {
    max_ = max;
    show();
}

void Gauge::setProgress(std::int64_t progress) {
    progress_ = progress;
    if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() < kRepaintEveryMs) return;
    if (wanted_ && !bar_->isVisible()) {
        if (sinceWanted_.elapsed() < kShowAfterMs) return;
        bar_->setVisible(true);
    }
    show();
    if (bar_->isVisible()) {
        bar_->repaint();
        // Lets the window system show the frame, and the window see Esc; the window holds back
        // every other key and click while a command works.
        QCoreApplication::processEvents();
    }
    sinceRepaint_.start();
}

void Gauge::setVisible(bool visible) {
    wanted_ = visible;
    sinceRepaint_.invalidate();
    if (visible)
        sinceWanted_.start();
    else
        bar_->setVisible(false);
}

void Gauge::show() {
    int value = 0;
    if (max_ > 0) {
        std::int64_t p = std::clamp<std::int64_t>(progress_, 0, max_);
        value = static_cast<int>(static_cast<double>(p) / static_cast<double>(max_) * kSteps);
    }
    bar_->setValue(value);
}

}  // namespace recode
