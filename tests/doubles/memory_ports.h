/*
 * Each class stands in for one of the application's ports by keeping what it is told in ordinary
 * members, mostly public, so that a caller can run a command and then look at the result. The text
 * view hands its lines to a LineStore and the hex view works on HexRows, while the window, help
 * and dialogs keep plain values. File prompts are answered from queues that must be filled
 * beforehand. MemorySession owns one of each and joins them in the Session that commands take.
 */
#pragma once
// In-memory views, window and dialogs: what the tests, benchmarks and fuzz targets run the
// application's commands on.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "block_file.h"
#include "hex_rows.h"
#include "line_store.h"
#include "ports.h"
#include "session.h"

namespace engine {

// The part common to the three views. `color` has no default here, so each view names its own:
// 192, 192, 192 for text, kWhite for hex and help.
struct ViewLook {
    Rgb color;
    bool visible = true;
    std::string hint;
};

class MemoryTextView : public TextView {
  public:
    void setColor(Rgb color) override { look.color = color; }
    void setVisible(bool visible) override { look.visible = visible; }
    const std::string& hint() const override { return look.hint; }
    void setHint(std::string hint) override { look.hint = std::move(hint); }

    std::int64_t count() const override { return lines.count(); }
    LineText lineText(std::int64_t i) const override { return lines.text(i); }
    void replaceLine(std::int64_t i, LineText text) override {
        lines.replace(i, text.bytes(), text.form());
    }
    void appendLine(LineText text) override { lines.append(text.bytes(), text.form()); }
    void remove(std::int64_t i) override { lines.remove(i); }
    std::int64_t removeSelected() override { return lines.removeSelected(); }
    void clear() override { lines.clear(); }
    bool isSelected(std::int64_t i) const override { return lines.isSelected(i); }
    void markSelected(std::int64_t i) override { lines.setSelected(i, true); }
    // The answer tells the caller whether the store was given the file. It depends on the same
    // switch as appendFileLine, so set keepsFileLines before a read starts: turned on after a
    // refusal, lines would be added as places in a file the store never got.
    bool holdFile(const std::shared_ptr<const MappedFile>& file,
                  const std::uint8_t* table = nullptr) override {
        if (!keepsFileLines) return false;
        lines.holdFile(file, table);
        return true;
    }
    // With the switch on, the store gets `inFile` and only the form is taken from `text`; with it
    // off, `inFile` is ignored and the line goes in as appendLine would put it.
    void appendFileLine(LineText text, std::string_view inFile) override {
        if (keepsFileLines)
            lines.appendInFile(inFile, text.form());
        else
            lines.append(text.bytes(), text.form());
    }

    LineStore lines;
    // Whether lines of a mapped file are kept as places in it, as the window keeps them; off,
    // every line is copied, as a run that streams the lines out wants.
    bool keepsFileLines = false;
    ViewLook look{{192, 192, 192}, true, {}};
};

class MemoryHexView : public HexView {
  public:
    void setColor(Rgb color) override { look.color = color; }
    void setVisible(bool visible) override { look.visible = visible; }
    const std::string& hint() const override { return look.hint; }
    void setHint(std::string hint) override { look.hint = std::move(hint); }

    // Hands out the rows themselves, so a change made through the reference shows in count() at
    // once.
    HexRows& rows() override { return data; }
    const HexRows& rows() const override { return data; }
    std::int64_t count() const override { return data.rowCount(); }
    void clear() override { data.clearAddedRows(); }

    HexRows data;
    ViewLook look{kWhite, true, {}};
};

class MemoryHelpView : public HelpView {
  public:
    // Starts with the window's help text.
    MemoryHelpView();

    void setColor(Rgb color) override { look.color = color; }
    void setVisible(bool visible) override { look.visible = visible; }
    const std::string& hint() const override { return look.hint; }
    void setHint(std::string hint) override { look.hint = std::move(hint); }

    std::int64_t count() const override { return static_cast<std::int64_t>(lines.size()); }
    // The index is not checked: it must be from 0 to count() - 1, and the same holds for remove().
    std::string line(std::int64_t i) const override { return lines[static_cast<std::size_t>(i)]; }
    void append(std::string_view text) override { lines.emplace_back(text); }
    // Later lines move down by one index, and topLine stays as it was.
    void remove(std::int64_t i) override { lines.erase(lines.begin() + i); }
    // Keeps the number as given, without holding it to the range of the lines, so a test sees
    // exactly what was asked for.
    void scrollToLine(std::int64_t n) override { topLine = n; }

    std::vector<std::string> lines;
    std::int64_t topLine = 0;
    ViewLook look{kWhite, true, {}};
};

class MemoryWindow : public WindowPort {
  public:
    const std::string& caption() const override { return caption_; }
    void setCaption(std::string caption) override { caption_ = std::move(caption); }
    void setGaugeMax(std::int64_t max) override { gaugeMax = max; }
    void setGaugeProgress(std::int64_t progress) override { gaugeProgress_ = progress; }
    std::int64_t gaugeProgress() const override { return gaugeProgress_; }
    void setGaugeVisible(bool visible) override { gaugeVisible = visible; }
    void setBusyCursor(bool busy) override { busyCursor = busy; }
    void raise(int view) override { front = view; }
    std::string readCodeCaption(ReadCode code) const override;
    std::string writeCodeCaption(WriteCode code) const override;
    void syncMenu() override {}
    void showMessage(MessageText text, Offer offer) override {
        message = std::move(text);
        messageOffer = offer;
    }
    // Resets the offer together with the text, so that an offer cannot outlast the message it came
    // with.
    void clearMessage() override {
        message = {};
        messageOffer = Offer::None;
    }

    std::int64_t gaugeMax = 0;
    bool gaugeVisible = false;
    bool busyCursor = false;
    int front = kHelpView;
    MessageText message;  // the message bar's text; empty when it is closed
    Offer messageOffer = Offer::None;

  private:
    std::string caption_;
    std::int64_t gaugeProgress_ = 0;
};

struct Notice {
    std::string text;
    NoticeKind kind;
};

// Records every notice; answers the file prompts from queues (empty when a queue runs out).
class MemoryDialogs : public DialogPort {
  public:
    void ShowNotice(std::string_view text, NoticeKind kind) override {
        notices.push_back({std::string(text), kind});
        // The notice is stored before the callback runs, so the callback finds it in `notices`
        // too. It gets a reference into that vector: a callback that causes another notice must
        // not use the reference afterwards, since the vector may have moved its elements.
        if (onNotice) onNotice(notices.back());
    }
    std::string SelectInputFile(std::string_view, std::string_view startName,
                                std::string_view) override {
        return answer(inputAnswers, startName);
    }
    std::string SelectOutputFile(std::string_view, std::string_view startName,
                                 std::string_view) override {
        return answer(outputAnswers, startName);
    }

    std::vector<Notice> notices;
    std::function<void(const Notice&)> onNotice;  // e.g. a test prints each one
    std::deque<std::string> inputAnswers;
    std::deque<std::string> outputAnswers;
    // Input and output prompts share this list, in the order they were asked.
    std::vector<std::string> startNames;

  private:
    // The start name is recorded even when no answer is left, so startNames counts the prompts,
    // not the answers. With one queued answer "a", two prompts give "a" and then an empty string,
    // and startNames grows by two.
    std::string answer(std::deque<std::string>& queue, std::string_view startName) {
        startNames.emplace_back(startName);
        if (queue.empty()) return {};
        std::string a = std::move(queue.front());
        queue.pop_front();
        return a;
    }
};

// One run's state, block buffer and in-memory ports: what the tests, the benchmarks and the fuzz
// targets run the commands on. `s` is what the commands take.
struct MemorySession {
    // `files` reaches only the block buffer; a test that wants other files than the real ones
    // passes its own FileSystem.
    explicit MemorySession(FileSystem& files = RealFileSystem()) : block(files) {}
    MemorySession(const MemorySession&) = delete;
    MemorySession& operator=(const MemorySession&) = delete;

    ViewerState state;
    BlockFile block;
    MemoryTextView text;
    MemoryHexView hex;
    MemoryHelpView help;
    MemoryWindow window;
    MemoryDialogs dialogs;
    // Declared last because members are built in the order of declaration: everything it is joined
    // to must exist first.
    Session s{state, block, text, hex, help, window, dialogs};
};

}  // namespace engine
