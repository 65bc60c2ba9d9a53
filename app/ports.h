#pragma once
// The application's ports: the three views, the window and the dialogs, as the commands see
// them. The window implements them with Qt; tests use the in-memory ones (memory_ports.h). Every string is Windows-1251 bytes, except file names, which are the
// operating system's bytes, and a message that names a character Windows-1251 lacks (MessageText).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code_id.h"
#include "line_sinks.h"
#include "line_text.h"
#include "viewer_state.h"

namespace engine {

// What every view has: a colour, a visible flag and the hint the caption shows while it is in
// front.
class ViewPort {
  public:
    virtual ~ViewPort() = default;
    virtual void setColor(Rgb color) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual const std::string& hint() const = 0;
    virtual void setHint(std::string hint) = 0;
};

// ListBox1: the text's lines (line_sinks.h) with the looks of a view.
class TextView : public ViewPort, public TextLines {};

// ListBox2: the dump rows (line_sinks.h) with the looks of a view.
class HexView : public ViewPort, public HexDump {};

// Memo1: the help text and, below its marker line, the statistics report. The user may edit it.
class HelpView : public ViewPort {
  public:
    virtual std::int64_t count() const = 0;
    virtual std::string line(std::int64_t i) const = 0;
    virtual void append(std::string_view text) = 0;
    virtual void remove(std::int64_t i) = 0;
    // The lines after line n go and `lines` take their place: a report written in one step,
    // which a view that lays its text out does once, not for every line. By default a line at a
    // time.
    virtual void replaceAfter(std::int64_t n, const std::vector<std::string>& lines) {
        for (std::int64_t i = count() - 1; i > n; --i) remove(i);
        for (const std::string& l : lines) append(l);
    }
    // Makes line n the first visible line.
    virtual void scrollToLine(std::int64_t n) = 0;
};

class WindowPort {
  public:
    virtual ~WindowPort() = default;
    virtual const std::string& caption() const = 0;
    virtual void setCaption(std::string caption) = 0;

    virtual void setGaugeMax(std::int64_t max) = 0;
    virtual void setGaugeProgress(std::int64_t progress) = 0;
    virtual std::int64_t gaugeProgress() const = 0;
    virtual void setGaugeVisible(bool visible) = 0;

    virtual void setBusyCursor(bool busy) = 0;

    // Brings view 0, 1 or 2 to the front and gives it the focus, or (-1) the gauge.
    // The rules around it (CurrentView, the caption) are in ShowView.
    virtual void raise(int view) = 0;

    // The caption of a code's menu item as the menu holds it; a menu may have added a "&".
    virtual std::string readCodeCaption(ReadCode code) const = 0;
    virtual std::string writeCodeCaption(WriteCode code) const = 0;

    // The options or enabled flags in the state have changed; a window shows them.
    virtual void syncMenu() = 0;

    // The message bar: one line above the views for what has no notice of its own, such as
    // characters a read could not carry over. It never takes the focus; its own button or the
    // next read closes it. `offer`: a button that does the command again by the true rules.
    enum class Offer { None, RepeatExactly };
    virtual void showMessage(MessageText text, Offer offer = Offer::None) = 0;
    virtual void clearMessage() = 0;
};

enum class NoticeKind { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };

class DialogPort {
  public:
    virtual ~DialogPort() = default;
    // text: Windows-1251; a CR starts a new line.
    virtual void ShowNotice(std::string_view text, NoticeKind kind) = 0;
    // Return the chosen name, or empty when the user cancelled.
    virtual std::string SelectInputFile(std::string_view caption, std::string_view startName,
                                        std::string_view filter) = 0;
    virtual std::string SelectOutputFile(std::string_view caption, std::string_view startName,
                                         std::string_view filter) = 0;
};

}  // namespace engine
