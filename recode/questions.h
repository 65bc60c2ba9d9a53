#pragma once
// What the window asks before it loses work: whether to write unwritten changes first, and
// whether to write over a file that is there. By the true rules only; the classic ones keep
// their once-only reminder and write over a file in silence.

#include <QString>
#include <functional>

#include "ports.h"

class QWidget;

namespace recode {

enum class UnwrittenAnswer { Write, DontWrite, Cancel };

class Questions {
  public:
    virtual ~Questions() = default;
    virtual UnwrittenAnswer askAboutUnwritten() = 0;
    // `name`: the file that is there.
    virtual bool askToWriteOver(const QString& name) = 0;
};

// The questions as message boxes with the program's own buttons.
class QuestionBoxes : public Questions {
  public:
    explicit QuestionBoxes(QWidget* parent) : parent_(parent) {}
    UnwrittenAnswer askAboutUnwritten() override;
    bool askToWriteOver(const QString& name) override;

  private:
    QWidget* parent_;
};

// The dialogs of a session, with a say before a chosen output name is taken: `mayWriteOver`
// false makes it a cancelled choice.
class OverwriteCheck : public engine::DialogPort {
  public:
    OverwriteCheck(engine::DialogPort& dialogs,
                   std::function<bool(const std::string& name)> mayWriteOver)
        : dialogs_(dialogs), mayWriteOver_(std::move(mayWriteOver)) {}
    void ShowNotice(std::string_view text, engine::NoticeKind kind) override {
        dialogs_.ShowNotice(text, kind);
    }
    std::string SelectInputFile(std::string_view caption, std::string_view startName,
                                std::string_view filter) override {
        return dialogs_.SelectInputFile(caption, startName, filter);
    }
    std::string SelectOutputFile(std::string_view caption, std::string_view startName,
                                 std::string_view filter) override;

  private:
    engine::DialogPort& dialogs_;
    std::function<bool(const std::string& name)> mayWriteOver_;
};

}  // namespace recode
