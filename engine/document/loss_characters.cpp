#include "loss_characters.h"

#include <cstdio>

#include "cp1251.h"

namespace engine {
namespace {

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

// Kinds whose characters are bytes of the input, told as 0xNN.
bool OfBytes(LossKind kind) {
    return kind == LossKind::IllFormed || kind == LossKind::Undefined;
}

// An ill-formed piece as its bytes ("0xE2 0x82"); an undefined byte as itself.
std::string BytesOf(char32_t c, LossKind kind) {
    std::string out;
    char hex[8];
    const std::size_t n = kind == LossKind::IllFormed ? IllFormedLength(c) : 1;
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned b = kind == LossKind::IllFormed ? IllFormedByte(c, k) : (c & 0xFF);
        std::snprintf(hex, sizeof hex, "%s0x%02X", k > 0 ? " " : "", b);
        out += hex;
    }
    return out;
}

}  // namespace

// The characters of one kind, in the form given: in Windows-1251 for the window while that code
// has them all, else in UTF-8 (the window's other form, and perekod-cli's); bytes as 0xNN, and
// what cannot be shown as U+NNNN: controls, and whatever would not show as a mark of its own. Bytes are told apart by commas, so that a piece of more than one byte
// ("0xE2 0x82") reads as one.
std::string LossCharacters(const LossReport& losses, LossKind kind, LineForm form) {
    std::string out;
    char hex[16];
    const char* gap = OfBytes(kind) ? ", " : " ";
    for (char32_t c : losses.charactersOf(kind)) {
        if (!out.empty()) out += gap;
        if (OfBytes(kind)) {
            out += BytesOf(c, kind);
            continue;
        }
        const bool numbered = Unseen(c);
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
LineForm LossMessageForm(const LossReport& losses) {
    for (std::size_t k = 0; k < kLossKinds; ++k) {
        if (OfBytes(static_cast<LossKind>(k))) continue;
        for (char32_t c : losses.characters[k])
            if (!Unseen(c) && (c >= 0x10000 || detail::Cp1251ByteOf(c) < 0))
                return LineForm::Utf8;
    }
    return LineForm::Windows;
}

std::string LossPlaceText(const LossPlace& p, std::string_view line, std::string_view column) {
    return std::string(line) + std::to_string(p.line) + std::string(column) +
           std::to_string(p.column);
}

}  // namespace engine
