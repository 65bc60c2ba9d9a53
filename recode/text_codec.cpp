/*
 * Decodes the engine's bytes for display and encodes typed text back. Decoding is a lookup in a
 * 256-entry table built at compile time; encoding asks the engine for each character. ShownLine()
 * decodes first, as UTF-8 or by the table, then swaps controls in place.
 */
#include "text_codec.h"

#include <array>

#include "cp1251.h"

namespace recode {
namespace {

constexpr std::array<char16_t, 256> MakeDecodeTable() {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 0x80; ++b) table[b] = static_cast<char16_t>(b);
    for (int b = 0x80; b < 0xC0; ++b)
        table[b] = static_cast<char16_t>(engine::detail::kCp1251High[b - 0x80]);
    // This range runs in step with Unicode: 0xC0 gives U+0410, 0xFF gives U+044F.
    for (int b = 0xC0; b < 0x100; ++b) table[b] = static_cast<char16_t>(0x0410 + b - 0xC0);
    return table;
}
constexpr std::array<char16_t, 256> kDecode = MakeDecodeTable();

}  // namespace

QString FromCp1251(std::string_view bytes) {
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* to = out.data();
    // The unsigned type matters: as a signed char, 0xC0 would index the table at -64.
    for (unsigned char b : bytes) *to++ = QChar(kDecode[b]);
    return out;
}

std::string ToCp1251(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // Goes by UTF-16 unit, so a surrogate pair yields two bytes.
    for (QChar c : text) {
        int b = engine::detail::Cp1251ByteOf(c.unicode());
        out.push_back(static_cast<char>(b < 0 ? '?' : b));
    }
    return out;
}

QString FromMessage(std::string_view bytes) {
    return QString::fromStdString(engine::MessageToUtf8(bytes));
}

bool IsPicturedControl(QChar c) {
    return engine::ControlPicture(c.unicode()) != 0;
}

QString ShownLine(engine::LineText line) {
    const std::string_view bytes = line.bytes();
    QString text = line.wide()
                       ? QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                       : FromCp1251(bytes);
    // Zero means no picture, and the character stays.
    for (QChar& c : text)
        if (const char32_t picture = engine::ControlPicture(c.unicode()))
            c = QChar(static_cast<char16_t>(picture));
    return text;
}

}  // namespace recode
