#pragma once
// The engine's dialogs through the dialog kit: texts decoded from Windows-1251 (with file names
// in the system's bytes), chosen names handed back in the system's bytes.

#include "ports.h"

class QWidget;

namespace recode {

class DialogKitPort : public engine::DialogPort {
  public:
    explicit DialogKitPort(QWidget* parent) : parent_(parent) {}

    void ShowNotice(std::string_view text, engine::NoticeKind kind) override;
    std::string SelectInputFile(std::string_view caption, std::string_view startName,
                                std::string_view filter) override;
    std::string SelectOutputFile(std::string_view caption, std::string_view startName,
                                 std::string_view filter) override;

  private:
    QWidget* parent_;
};

}  // namespace recode
