#pragma once
// The engine's ports: the three views, the window and the dialogs, as the engine sees them.
// The window implements them with Qt; tests and perekod-cli use the in-memory ones
// (memory_ports.h). Every string is Windows-1251 bytes, except file names, which are the
// operating system's bytes, and a message that names a character Windows-1251 lacks (MessageText).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "code_id.h"
#include "line_text.h"
#include "viewer_state.h"

namespace engine {

class HexRows;
class MappedFile;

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

// ListBox1: lines with a selected flag each. A line is Windows-1251 bytes, or UTF-8 where it
// holds a character that code lacks (line_text.h); the classic rules make only the first.
class TextView : public ViewPort {
  public:
    virtual std::int64_t count() const = 0;
    // The line with its form: what every consumer of lines reads.
    virtual LineText lineText(std::int64_t i) const = 0;
    // The bytes of a line that is known to be in the Windows form, as every classic line is.
    std::string_view line(std::int64_t i) const { return lineText(i).bytes(); }
    // Replacing a line clears its selection mark.
    virtual void replaceLine(std::int64_t i, LineText text) = 0;
    virtual void appendLine(LineText text) = 0;
    void replace(std::int64_t i, std::string_view text) { replaceLine(i, {text}); }
    void append(std::string_view text) { appendLine({text}); }
    virtual void remove(std::int64_t i) = 0;
    // Removes every selected line in one pass; returns how many were removed. The same as
    // removing them one by one from the last to the first, without the quadratic cost.
    virtual std::int64_t removeSelected() = 0;
    virtual void clear() = 0;
    virtual bool isSelected(std::int64_t i) const = 0;
    virtual void markSelected(std::int64_t i) = 0;

    // A read of a mapped file offers the mapping; a view that can keep lines as places in it
    // takes it and says so. The read then gives it the lines that are the file's own bytes by
    // appendFileLine: `text` is the read's copy, to look at now, `inFile` the same bytes in the
    // mapping, to keep. Touching `inFile` would bring the file's pages into the process. With
    // `table` (256 bytes, static), the lines are the file's bytes seen through it: `text` is
    // `inFile` translated.
    virtual bool holdFile(const std::shared_ptr<const MappedFile>& /*file*/,
                          const std::uint8_t* /*table*/ = nullptr) {
        return false;
    }
    virtual void appendFileLine(LineText text, std::string_view /*inFile*/) { appendLine(text); }
};

// ListBox2: the dump rows, kept as per-byte data and formatted on request.
class HexView : public ViewPort {
  public:
    virtual HexRows& rows() = 0;
    virtual const HexRows& rows() const = 0;
    virtual std::int64_t count() const = 0;
    virtual void clear() = 0;
};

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

// A text for the message bar. Windows-1251, as every text here, while each character it names
// fits that code; UTF-8 when it names one the code lacks (a lost ∞ is shown as ∞, not as its
// number), in the same two forms as a line (line_text.h).
struct MessageText {
    std::string bytes;
    LineForm form = LineForm::Windows;
    friend bool operator==(const MessageText&, const MessageText&) = default;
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
