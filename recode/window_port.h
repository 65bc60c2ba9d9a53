#pragma once
// The window as the engine sees it (engine::WindowPort): caption, gauge, busy cursor, the view in
// front, the code items' captions and the menu's check marks.

#include <exception>

#include "ports.h"

class TfmRecode;

namespace recode {

// Thrown at a step of a read or a write after the user pressed Esc: the engine unwinds as from
// an I/O error (a write leaves its target as it was), and the window says it stopped.
struct WorkStopped : std::exception {
    const char* what() const noexcept override { return "stopped by Esc"; }
};

class WindowAdapter : public engine::WindowPort {
  public:
    explicit WindowAdapter(TfmRecode& window) : w_(window) {}

    const std::string& caption() const override;
    void setCaption(std::string caption) override;
    void setGaugeMax(std::int64_t max) override;
    void setGaugeProgress(std::int64_t progress) override;
    std::int64_t gaugeProgress() const override;
    void setGaugeVisible(bool visible) override;
    void setBusyCursor(bool busy) override;
    void raise(int view) override;
    std::string readCodeCaption(engine::ReadCode code) const override;
    std::string writeCodeCaption(engine::WriteCode code) const override;
    void syncMenu() override;
    void showMessage(engine::MessageText text, Offer offer) override;
    void clearMessage() override;

  private:
    TfmRecode& w_;
};

}  // namespace recode
