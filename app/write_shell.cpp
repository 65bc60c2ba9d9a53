// The write as the window runs it: WriteText with the gauge, the busy cursor and
// the views around it.

#include "document_shells.h"

namespace engine {
namespace {

class WindowWriteProgress : public WriteProgress {
  public:
    explicit WindowWriteProgress(Session& s) : s_(s) {}
    void started(std::int64_t lines) override {
        s_.window.setGaugeMax(lines);
        s_.window.setGaugeProgress(0);
        s_.window.setGaugeVisible(true);
        ShowView(s_, kGauge);
        s_.window.setBusyCursor(true);
        started_ = true;
    }
    void reached(std::int64_t line) override { s_.window.setGaugeProgress(line); }
    bool wasStarted() const { return started_; }

  private:
    Session& s_;
    bool started_ = false;
};

}  // namespace

WriteResult WriteDocument(Session& s, const WriteSettings& settings) {
    WindowWriteProgress progress(s);
    RestoreOnError restore(s);
    WriteResult result = WriteText(s.block, settings, s.text, s.state.NumberLines, progress);
    if (!progress.wasStarted()) return result;
    s.state.TextChanged = false;
    s.window.setBusyCursor(false);
    s.window.setGaugeVisible(false);
    ShowView(s, kTextView);
    return result;
}

}  // namespace engine
