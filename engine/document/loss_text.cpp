#include "loss_text.h"

#include <cstdio>

#include "cp1251.h"

namespace engine {
namespace {

std::string Place(const LossPlace& p, std::string_view line, std::string_view column) {
    return std::string(line) + std::to_string(p.line) + std::string(column) +
           std::to_string(p.column);
}

std::int64_t Unmapped(const LossReport& losses) {
    return losses.count(LossKind::NoEquivalent) + losses.count(LossKind::Undefined);
}

// Characters the message bar would show as nothing one can see, or that would join or reorder
// the text beside them (combining marks, joiners, bidi controls): named by number instead.
bool Unseen(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kUnseen[] = {
        {0x0000, 0x001F}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x0300, 0x036F},
        {0x0483, 0x0489}, {0x061C, 0x061C}, {0x115F, 0x1160}, {0x180E, 0x180E},
        {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x2000, 0x200F}, {0x2028, 0x202F},
        {0x205F, 0x206F}, {0x20D0, 0x20FF}, {0x3000, 0x3000}, {0x3164, 0x3164},
        {0xD800, 0xF8FF}, {0xFDD0, 0xFDEF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
        {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0xFFFE, 0xFFFF},
        {0xE0000, 0x10FFFF}};
    for (const Range& r : kUnseen)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

bool IllFormedByte(char32_t c) {
    return c >= 0xDC00 && c <= 0xDCFF;
}

// The characters themselves, in the form given: in Windows-1251 for the window while that code
// has them all, else in UTF-8 (the window's other form, and perekod-cli's); an ill-formed byte as
// 0xNN, and what cannot be shown as U+NNNN: controls, and for the window whatever it would not
// show as a mark of its own.
std::string CharactersIn(const LossReport& losses, LineForm form, bool forWindow) {
    std::string out;
    char hex[16];
    for (char32_t c : losses.characters) {
        if (!out.empty()) out += ' ';
        if (IllFormedByte(c)) {
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(c & 0xFF));
            out += hex;
            continue;
        }
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        const bool numbered = control || (forWindow && Unseen(c));
        const int b = c < 0x10000 ? detail::Cp1251ByteOf(c) : -1;
        if (!numbered && form == LineForm::Utf8) {
            AppendUtf8(out, c);
        } else if (!numbered && b >= 0) {
            out += static_cast<char>(b);
        } else {
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

// The form the window's message takes: UTF-8 once a character it shows is not in Windows-1251.
LineForm WindowFormOf(const LossReport& losses) {
    for (char32_t c : losses.characters)
        if (!IllFormedByte(c) && !Unseen(c) && (c >= 0x10000 || detail::Cp1251ByteOf(c) < 0))
            return LineForm::Utf8;
    return LineForm::Windows;
}

}  // namespace

MessageText LossMessage(const LossReport& losses, std::string_view target) {
    std::string text;
    auto add = [&](std::string part) {
        if (!text.empty()) text += "; ";
        text += part;
    };
    if (std::int64_t n = Unmapped(losses))
        add(std::string("Знаков без соответствия "_w) + std::string(target) + ": " +
            std::to_string(n));
    if (std::int64_t n = losses.count(LossKind::BoxDrawing))
        add(std::string("знаков псевдографики: "_w) + std::to_string(n));
    if (std::int64_t n = losses.count(LossKind::IllFormed))
        add(std::string("неверных байтов: "_w) + std::to_string(n));
    if (std::int64_t n = losses.count(LossKind::Simplified))
        add(std::string("Ё/ё записаны как Е/е: "_w) + std::to_string(n));
    // The count before the characters, as in the parts above: the characters in brackets are
    // those replaced, not their look-alikes.
    if (std::int64_t n = losses.count(LossKind::Replaced))
        add(std::string("знаков заменено похожими: "_w) + std::to_string(n));
    if (std::int64_t n = losses.count(LossKind::ClassicRule))
        add(std::string("знаков, изменённых старыми правилами: "_w) + std::to_string(n));
    // A sentence starts with a capital, whichever part came first.
    if (!text.empty() && static_cast<std::uint8_t>(text[0]) >= 0xE0)
        text[0] = static_cast<char>(text[0] - 0x20);
    std::string tail = ".";
    if (!losses.first.empty())
        tail += Place(losses.first.front(), " Первый: строка "_w, ", позиция "_w) + ".";
    const LineForm form = WindowFormOf(losses);
    if (form == LineForm::Utf8) {
        text = Cp1251ToUtf8(text);
        tail = Cp1251ToUtf8(tail);
    }
    if (!losses.characters.empty()) text += " (" + CharactersIn(losses, form, true) + ")";
    return {text + tail, form};
}

std::string LossLine(const LossReport& losses, std::string_view targetName) {
    std::string text;
    auto add = [&](std::string part) {
        if (!text.empty()) text += ", ";
        text += part;
    };
    auto plural = [](std::int64_t n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    if (std::int64_t n = Unmapped(losses))
        add(plural(n, "character") + " without an equivalent in " + std::string(targetName));
    if (std::int64_t n = losses.count(LossKind::BoxDrawing))
        add(plural(n, "box-drawing character") + " without an equivalent in " +
            std::string(targetName));
    if (std::int64_t n = losses.count(LossKind::IllFormed)) add(plural(n, "ill-formed byte"));
    if (std::int64_t n = losses.count(LossKind::Simplified))
        add(plural(n, "Yo") + " written as Ye");
    if (std::int64_t n = losses.count(LossKind::Replaced))
        add(plural(n, "character") + " written as a look-alike in " + std::string(targetName));
    if (std::int64_t n = losses.count(LossKind::ClassicRule))
        add(plural(n, "character") + " changed by the classic rules");
    // What a look-alike stands for is changed, not lost; so is what the classic rules change,
    // which the true rules keep.
    const char* fate = losses.total() == losses.count(LossKind::Replaced)      ? " replaced"
                       : losses.total() == losses.count(LossKind::ClassicRule) ? ""
                                                                               : " lost";
    text += " (" + CharactersIn(losses, LineForm::Utf8, false) + ")" + fate;
    if (!losses.first.empty())
        text += Place(losses.first.front(), "; the first at line ", ", column ");
    return text;
}

}  // namespace engine
