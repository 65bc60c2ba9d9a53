#pragma once
// A Russian text in a one-byte code, packed as a mail program packs it: the files the detector
// must see through when the read unpacks them.

#include <cstdint>
#include <string>

#include "codes.h"
#include "iconv_check.h"
#include "unpacking.h"

namespace engine::testing {

// Lines of Russian prose, in UTF-8.
inline const char* const kPackedProse[] = {
    "Съешь же ещё этих мягких французских булок, да выпей чаю.",
    "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.",
    "В чащах юга жил бы цитрус? Да, но фальшивый экземпляр!",
    "Программа показывает текст файла в том коде, в котором он записан.",
};

// At least `bytes` bytes of that prose in `code`, each line ended by LF.
inline std::string ProseIn(Code code, std::size_t bytes) {
    std::string text;
    for (std::size_t i = 0; text.empty() || text.size() < bytes; ++i)
        text += Iconv("UTF-8", std::string(CodeOf(code).iconvName).c_str(),
                      std::string(kPackedProse[i % std::size(kPackedProse)]) + "\n")
                    .value();
    return text;
}

// `bytes` packed as `unpacking` unpacks them: Base64 after its header, 76 characters a line;
// quoted-printable as "=XX" for each byte above 0x7F and for "=" (the read takes no soft breaks).
inline std::string Packed(const std::string& bytes, Unpacking unpacking) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    if (unpacking == Unpacking::QuotedPrintable) {
        for (char c : bytes) {
            const auto b = static_cast<std::uint8_t>(c);
            if (b < 0x80 && c != '=') {
                out += c;
            } else {
                out += '=';
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
        }
        return out;
    }
    static const char* const digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out = "Content-Transfer-Encoding: base64\r\n\r\n";
    std::size_t column = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
        if ((column += 4) == 76) {
            out += "\r\n";
            column = 0;
        }
    }
    return out + "\r\n";
}

}  // namespace engine::testing
