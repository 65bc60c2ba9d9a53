#pragma once
// A line as the views hold it. Most lines are Windows-1251 bytes, compact and what the classic
// rules only ever make; a line with a character that code lacks is held as UTF-8 instead. Every
// consumer asks the line's form from here rather than guessing it.

#include <cstdint>
#include <string_view>

namespace engine {

enum class LineForm : std::uint8_t { Windows, Utf8 };

struct LineText {
    std::string_view bytes;
    LineForm form = LineForm::Windows;
    bool wide() const { return form == LineForm::Utf8; }
    friend bool operator==(const LineText&, const LineText&) = default;
};

}  // namespace engine
