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

// The characters themselves: in Windows-1251 for the window, in UTF-8 for recode-cli; an
// ill-formed byte as 0xNN, and what neither can show (controls) as U+NNNN.
std::string CharactersIn(const LossReport& losses, bool utf8) {
    std::string out;
    char hex[16];
    for (char32_t c : losses.characters) {
        if (!out.empty()) out += ' ';
        if (c >= 0xDC00 && c <= 0xDCFF) {
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(c & 0xFF));
            out += hex;
            continue;
        }
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        int b = c < 0x10000 ? detail::Cp1251ByteOf(c) : -1;
        if (!control && utf8) {
            AppendUtf8(out, c);
        } else if (!control && b >= 0) {
            out += static_cast<char>(b);
        } else {
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

}  // namespace

std::string LossMessage(const LossReport& losses, std::string_view target) {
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
    if (std::int64_t n = losses.count(LossKind::Replaced))
        add(std::string("заменено похожими знаками: "_w) + std::to_string(n));
    // A sentence starts with a capital, whichever part came first.
    if (!text.empty() && static_cast<std::uint8_t>(text[0]) >= 0xE0)
        text[0] = static_cast<char>(text[0] - 0x20);
    if (!losses.characters.empty()) text += " (" + CharactersIn(losses, false) + ")";
    text += ".";
    if (!losses.first.empty())
        text += Place(losses.first.front(), " Первый: строка "_w, ", позиция "_w) + ".";
    return text;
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
    // What a look-alike stands for is changed, not lost.
    text += " (" + CharactersIn(losses, true) + ")" +
            (losses.total() == losses.count(LossKind::Replaced) ? " replaced" : " lost");
    if (!losses.first.empty())
        text += Place(losses.first.front(), "; the first at line ", ", column ");
    return text;
}

}  // namespace engine
