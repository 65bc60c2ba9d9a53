#pragma once
// A line as the views hold it. Most lines are Windows-1251 bytes, compact and what the classic
// rules only ever make; a line with a character that code lacks is held as UTF-8 instead. Every
// consumer asks the line's form from here rather than guessing it.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

enum class LineForm : std::uint8_t { Windows, Utf8 };

// Two words, the form in the size's top bit: a line passes through the per-line calls of a read
// in two registers, as a plain string_view did.
class LineText {
  public:
    constexpr LineText() = default;
    constexpr LineText(std::string_view bytes, LineForm form = LineForm::Windows)
        : data_(bytes.data()), sizeAndForm_(bytes.size() | (form == LineForm::Utf8 ? kWide : 0)) {}
    constexpr std::string_view bytes() const { return {data_, sizeAndForm_ & ~kWide}; }
    constexpr LineForm form() const {
        return (sizeAndForm_ & kWide) ? LineForm::Utf8 : LineForm::Windows;
    }
    constexpr bool wide() const { return (sizeAndForm_ & kWide) != 0; }
    friend constexpr bool operator==(const LineText& a, const LineText& b) {
        return a.bytes() == b.bytes() && a.form() == b.form();
    }

  private:
    static constexpr std::size_t kWide = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);
    const char* data_ = nullptr;
    std::size_t sizeAndForm_ = 0;
};

// A message in the same two forms: Windows-1251 while each character it names fits that code,
// UTF-8 when it names one the code lacks (a lost ∞ is shown as ∞, not as its number).
struct MessageText {
    std::string bytes;
    LineForm form = LineForm::Windows;
    friend bool operator==(const MessageText&, const MessageText&) = default;
};

}  // namespace engine
