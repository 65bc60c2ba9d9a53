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

char32_t Shown(char32_t cp, Controls controls) {
    if (controls == Controls::Keep) return cp;
    const char32_t picture = ControlPicture(cp);
    return picture ? picture : cp;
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

// The character of a well-formed sequence of two or three bytes: the only lengths a control
// that has a picture takes.
char32_t CharacterOf(std::string_view sequence) {
    auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[k])); };
    if (sequence.size() == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (sequence.size() == 3) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return 0xFFFD;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes, Controls controls) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) AppendUtf8(out, Shown(CodePointOf(static_cast<unsigned char>(ch)), controls));
    return out;
}

void AppendShown(std::string& out, LineText line, Controls controls) {
    const std::string_view bytes = line.bytes();
    if (!line.wide()) {
        for (char ch : bytes) AppendUtf8(out, Shown(CodePointOf(static_cast<unsigned char>(ch)), controls));
        return;
    }
    if (controls == Controls::Keep) {
        out.append(bytes);
        return;
    }
    // Eight bytes at a time past those with no control and no lead byte of a C1 control (0xC2)
    // or a bidi control (0xE2).
    auto plain = [](const char* p) {
        constexpr std::uint64_t k01 = 0x0101010101010101ull, k80 = 0x8080808080808080ull;
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        auto hasZero = [](std::uint64_t x) { return ((x - k01) & ~x & k80) != 0; };
        const bool below20 = ((w - k01 * 0x20) & ~w & k80) != 0;
        return !below20 && !hasZero(w ^ (k01 * 0x7F)) && !hasZero(w ^ (k01 * 0xC2)) &&
               !hasZero(w ^ (k01 * 0xE2));
    };
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        while (i + 8 <= bytes.size() && plain(bytes.data() + i)) i += 8;
        if (i >= bytes.size()) break;
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The line is well-formed UTF-8: a lead byte has its continuation bytes.
        const std::size_t length = b == 0xC2 ? 2 : b == 0xE2 ? 3 : 1;
        if (b >= 0x80 && length == 1) continue;
        const char32_t cp = length == 1 ? b : CharacterOf(bytes.substr(i, length));
        const char32_t picture = ControlPicture(cp);
        if (!picture) continue;
        out.append(bytes.substr(run, i - run));
        AppendUtf8(out, picture);
        i += length - 1;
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
            // A name's UTF-8 can spell a C1 control (U+009B acts as "ESC [" on some terminals)
            // or a bidi one, which would turn the name round.
            const char32_t picture =
                controls == Controls::Picture ? ControlPicture(CharacterOf(sequence)) : 0;
            if (picture)
                AppendUtf8(out, picture);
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
