/*
 * Carries the engine's calls to the main window and its widgets, keeping no state but the
 * reference to that window. Captions and messages change here between the engine's Windows-1251
 * and Qt's strings. A progress step is also where a read or a write can be stopped: it throws, and
 * the engine unwinds.
 */
#include "window_port.h"

#include <QAction>
#include <QProgressBar>
#include <QStackedLayout>

#include "fm_recode.h"
#include "gauge.h"
#include "native_title.h"
#include "text_codec.h"

namespace recode {

const std::string& WindowAdapter::caption() const {
    return w_.caption_;
}

void WindowAdapter::setCaption(std::string caption) {
    w_.caption_ = std::move(caption);
    w_.setWindowTitle(FromMessage(w_.caption_));
    if (w_.caption_.empty()) EmptyNativeTitle(&w_);
}

void WindowAdapter::setGaugeMax(std::int64_t max) {
    w_.gauge_->setMax(max);
}
void WindowAdapter::setGaugeProgress(std::int64_t progress) {
    // The gauge lets the window take its events, Esc among them.
    w_.gauge_->setProgress(progress);
    // Tested after setProgress, which is where the Esc gets in. exchange takes the request and
    // clears it in one step, so one Esc stops one piece of work.
    if (w_.working_ && w_.stopWork_.exchange(false)) throw WorkStopped();
}
std::int64_t WindowAdapter::gaugeProgress() const {
    return w_.gauge_->progress();
}
void WindowAdapter::setGaugeVisible(bool visible) {
    w_.gauge_->setVisible(visible);
}
void WindowAdapter::setBusyCursor(bool busy) {
    w_.setBusyCursor(busy);
}

void WindowAdapter::raise(int view) {
    QWidget* widget = view == engine::kGauge ? w_.Gauge1 : w_.viewWidget(view);
    if (!widget) return;
    // A parent with another kind of layout gives null here, and raise() alone brings the widget
    // forward.
    if (auto* stack = qobject_cast<QStackedLayout*>(widget->parentWidget()->layout()))
        stack->setCurrentWidget(widget);
    widget->raise();
    if (view != engine::kGauge) widget->setFocus(Qt::OtherFocusReason);
}

std::string WindowAdapter::readCodeCaption(engine::ReadCode code) const {
    // The caption is the menu item's own text; a code without an item gives an empty one.
    for (QAction* item : w_.readItems_)
        if (w_.readCodeOf(item) == code) return ToCp1251(item->text());
    return {};
}

std::string WindowAdapter::writeCodeCaption(engine::WriteCode code) const {
    for (QAction* item : w_.writeItems_)
        if (w_.writeCodeOf(item) == code) return ToCp1251(item->text());
    return {};
}

void WindowAdapter::syncMenu() {
    w_.syncMenu();
}

void WindowAdapter::showMessage(engine::MessageText text, Offer offer) {
    const QString shown = text.form == engine::LineForm::Utf8
                              ? QString::fromUtf8(text.bytes.data(),
                                                  static_cast<qsizetype>(text.bytes.size()))
                              : FromMessage(text.bytes);
    w_.showMessage(shown, offer == Offer::RepeatExactly);
}

void WindowAdapter::clearMessage() {
    w_.clearMessage();
}

}  // namespace recode
