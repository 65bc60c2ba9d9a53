#pragma once
// A text view that keeps no lines: each line the read appends goes on at once, so that a file
// can be converted or shown in memory that does not grow with it. It serves a read and nothing
// else; a command that looks at or edits the lines cannot run on it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "line_sinks.h"

namespace engine {

// Where the lines go.
class StreamedLines {
  public:
    virtual ~StreamedLines() = default;
    // The next line, as the text view would hold it.
    virtual void take(LineText line) = 0;
    // The view was cleared (a read that stops as not a text clears it): every line taken so far
    // is void.
    virtual void drop() = 0;
};

class StreamedTextView : public TextLines {
  public:
    explicit StreamedTextView(StreamedLines& to) : to_(to) {}

    std::int64_t count() const override { return count_; }
    void appendLine(LineText text) override {
        ++count_;
        to_.take(text);
    }
    void clear() override {
        count_ = 0;
        to_.drop();
    }
    // The read marks mail header lines for the window; with no lines kept there is nothing to
    // mark.
    void markSelected(std::int64_t) override {}

    LineText lineText(std::int64_t) const override { unsupported("line"); }
    void replaceLine(std::int64_t, LineText) override { unsupported("replace"); }
    void remove(std::int64_t) override { unsupported("remove"); }
    std::int64_t removeSelected() override { unsupported("removeSelected"); }
    bool isSelected(std::int64_t) const override { unsupported("isSelected"); }

  private:
    [[noreturn]] static void unsupported(const char* what) {
        throw std::logic_error(std::string("a streamed text view keeps no lines: ") + what);
    }

    StreamedLines& to_;
    std::int64_t count_ = 0;
};

}  // namespace engine
