#pragma once
// Every text inside the program is Windows-1251 bytes. Russian texts are written in the source as
// UTF-8 and turned into Windows-1251 at compile time: "Файл "_w is a std::string_view of 1251
// bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "line_text.h"

namespace engine {

namespace detail {

// Windows-1251 bytes 0x80-0xBF and the code points they stand for. 0x98, which the code leaves
// free, stands for U+0098, so that every byte has a character and display loses nothing.
inline constexpr char32_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

constexpr int Cp1251ByteOf(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
    for (int i = 0; i < 64; ++i)
        if (kCp1251High[i] == cp) return 0x80 + i;
    return -1;
}

template <std::size_t N>
struct Utf8Literal {
    char text[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

template <std::size_t N>
struct Cp1251Text {
    char bytes[N]{};
    std::size_t size = 0;
};

template <std::size_t N>
consteval Cp1251Text<N> ToCp1251(const Utf8Literal<N>& in) {
    Cp1251Text<N> out;
    std::size_t i = 0;
    while (i + 1 < N) {
        auto c = static_cast<unsigned char>(in.text[i]);
        char32_t cp;
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(in.text[i + 1]) & 0x3F);
            i += 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(in.text[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(in.text[i + 2]) & 0x3F);
            i += 3;
        } else {
            throw "a character outside Windows-1251";
        }
        int b = Cp1251ByteOf(cp);
        if (b < 0) throw "a character outside Windows-1251";
        out.bytes[out.size++] = static_cast<char>(b);
    }
    return out;
}

template <Utf8Literal S>
inline constexpr auto kCp1251Of = ToCp1251(S);

}  // namespace detail

#if defined(__clang__) && __clang_major__ < 15
// Clang 14 crashes when it prints a literal of a string literal operator template with a
// class-type parameter, which it does in notes about failed constant evaluations (for example of
// std::string("..."_w)). Its character-pack form (a GNU extension) prints fine.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
template <typename C, C... Chars>
constexpr std::string_view operator""_w() {
    constexpr detail::Utf8Literal<sizeof...(Chars) + 1> s({Chars..., 0});
    return {detail::kCp1251Of<s>.bytes, detail::kCp1251Of<s>.size};
}
#pragma clang diagnostic pop
#else
template <detail::Utf8Literal S>
constexpr std::string_view operator""_w() {
    return {detail::kCp1251Of<S>.bytes, detail::kCp1251Of<S>.size};
}
#endif

// How a conversion for display treats control characters.
enum class Controls {
    Keep,     // as they are (what is written, and the window's messages)
    Picture,  // each as ControlPicture gives it: what every view shows
};

// What a view shows in place of a control character, so that none can act on a terminal or
// turn the text beside it round: each C0 control but TAB as U+2400 + its code (ESC as U+241B),
// DEL as U+2421, and the C1 controls and the bidi controls (U+202A-U+202E, U+2066-U+2069), which
// have no pictures of their own, as U+2426 (the symbol for a substitute). 0 for any other
// character. Each picture is one character for one, so places in a line stay where they were.
inline constexpr char32_t kSubstitutePicture = 0x2426;
constexpr char32_t ControlPicture(char32_t cp) {
    if (cp < 0x20) return cp == '\t' ? 0 : 0x2400 + cp;
    if (cp == 0x7F) return 0x2421;
    if ((cp >= 0x80 && cp < 0xA0) || (cp >= 0x202A && cp <= 0x202E) ||
        (cp >= 0x2066 && cp <= 0x2069))
        return kSubstitutePicture;
    return 0;
}

// Appends the UTF-8 of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// For display at the edges of the program (the window, the CLI's UTF-8 output).
std::string Cp1251ToUtf8(std::string_view bytes, Controls controls = Controls::Keep);

// A line of either form appended as UTF-8 for display.
void AppendShown(std::string& out, LineText line, Controls controls);

// Messages and captions join our Windows-1251 texts with file names, which on this system are
// the operating system's bytes (usually UTF-8). This decodes well-formed multi-byte UTF-8
// sequences as UTF-8 and every other byte as Windows-1251. Our own texts never hold such
// sequences, so only the names are affected.
std::string MessageToUtf8(std::string_view bytes, Controls controls = Controls::Keep);

}  // namespace engine
