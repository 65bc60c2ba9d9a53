#pragma once
// Memo1 as the engine sees it (engine::HelpView): one text block per line of a QPlainTextEdit.

#include <string>

#include "ports.h"

class QPlainTextEdit;

namespace recode {

class HelpViewPort : public engine::HelpView {
  public:
    explicit HelpViewPort(QPlainTextEdit* memo);

    void setColor(engine::Rgb color) override;
    void setVisible(bool visible) override;
    const std::string& hint() const override { return hint_; }
    void setHint(std::string hint) override { hint_ = std::move(hint); }
    std::int64_t count() const override;
    std::string line(std::int64_t i) const override;
    void append(std::string_view text) override;
    void remove(std::int64_t i) override;
    void replaceAfter(std::int64_t n, const std::vector<std::string>& lines) override;
    void scrollToLine(std::int64_t n) override;

  private:
    QPlainTextEdit* memo_;
    std::string hint_;
};

}  // namespace recode
