#include "cp1251.h"

#include <cstdint>
#include <cstring>

namespace engine {

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

namespace {

// c1: what a C1 code point becomes in a picture.
char32_t Shown(char32_t cp, Controls controls, char32_t c1 = 0xFFFD) {
    if (controls == Controls::Keep) return cp;
    if (cp < 0x20 && cp != '\t') return 0x2400 + cp;
    if (cp == 0x7F) return 0x2421;
    if (cp >= 0x80 && cp < 0xA0) return c1;
    return cp;
}

char32_t CodePointOf(unsigned char b) {
    if (b < 0x80) return b;
    if (b >= 0xC0) return 0x0410 + (b - 0xC0);
    return detail::kCp1251High[b - 0x80];
}

// Length of a well-formed UTF-8 multi-byte sequence at s[i], or 0.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
    unsigned char c = b(i);
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(i + 1) || !cont(i + 2)) return 0;
        if (c == 0xE0 && b(i + 1) < 0xA0) return 0;
        if (c == 0xED && b(i + 1) >= 0xA0) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return 0;
        if (c == 0xF0 && b(i + 1) < 0x90) return 0;
        if (c == 0xF4 && b(i + 1) >= 0x90) return 0;
        return 4;
    }
    return 0;
}

// U+0080-U+009F, as two bytes of UTF-8.
bool IsC1(std::string_view sequence) {
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) < 0xA0;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes, Controls controls) {
    std::string out;
    out.reserve(bytes.size() * 2);
    // The text's one C1 character, 0x98 (U+0098), stays: the view must not lose a byte, and that
    // control can at most make some terminals hide what follows, not act on them.
    for (char ch : bytes) {
        char32_t cp = CodePointOf(static_cast<unsigned char>(ch));
        AppendUtf8(out, Shown(cp, controls, cp));
    }
    return out;
}

void AppendShown(std::string& out, LineText line, Controls controls) {
    const std::string_view bytes = line.bytes();
    if (!line.wide()) {
        for (char ch : bytes) {
            const char32_t cp = CodePointOf(static_cast<unsigned char>(ch));
            AppendUtf8(out, Shown(cp, controls, cp));
        }
        return;
    }
    if (controls == Controls::Keep) {
        out.append(bytes);
        return;
    }
    // Eight bytes at a time past those with no control and no lead byte of a C1 control.
    auto plain = [](const char* p) {
        constexpr std::uint64_t k01 = 0x0101010101010101ull, k80 = 0x8080808080808080ull;
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        auto hasZero = [](std::uint64_t x) { return ((x - k01) & ~x & k80) != 0; };
        const bool below20 = ((w - k01 * 0x20) & ~w & k80) != 0;
        return !below20 && !hasZero(w ^ (k01 * 0x7F)) && !hasZero(w ^ (k01 * 0xC2));
    };
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        while (i + 8 <= bytes.size() && plain(bytes.data() + i)) i += 8;
        if (i >= bytes.size()) break;
        const auto b = static_cast<unsigned char>(bytes[i]);
        const bool c0 = (b < 0x20 && b != '\t') || b == 0x7F;
        const bool c1 = b == 0xC2 && i + 1 < bytes.size() &&
                        static_cast<unsigned char>(bytes[i + 1]) < 0xA0;
        if (!c0 && !c1) continue;
        out.append(bytes.substr(run, i - run));
        if (c0) {
            AppendUtf8(out, Shown(b, controls));
        } else {
            const auto cp = static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 1]));
            AppendUtf8(out, cp == 0x98 ? cp : 0xFFFD);
            ++i;
        }
        run = i + 1;
    }
    out.append(bytes.substr(run));
}

std::string MessageToUtf8(std::string_view bytes, Controls controls) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size();) {
        if (std::size_t n = Utf8SequenceAt(bytes, i)) {
            std::string_view sequence = bytes.substr(i, n);
            // A name's UTF-8 can spell a C1 control: U+009B acts as "ESC [" on some terminals.
            if (controls == Controls::Picture && IsC1(sequence))
                AppendUtf8(out, 0xFFFD);
            else
                out.append(sequence);
            i += n;
            continue;
        }
        AppendUtf8(out, Shown(CodePointOf(static_cast<unsigned char>(bytes[i])), controls));
        ++i;
    }
    return out;
}

}  // namespace engine
