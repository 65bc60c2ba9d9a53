#pragma once
// Tables that know what each byte means. From the Unicode character of every byte of two codes
// they mark which bytes the plain byte rules change into another character (the loss report),
// and they build the exact conversions, which carry each character by its meaning: to the
// target's own byte where it has one, else to a plain ASCII stand-in.

#include <array>
#include <cstdint>
#include <string_view>

#include "code_pages.h"
#include "loss_kind.h"
#include "unicode_pages.h"

namespace engine {

// A table that changes nothing that matters: the codes whose reads keep every byte's meaning
// within their own rules (Latin, BESM-6) or decode characters themselves (UTF-8, UTF-16).
template <std::uint8_t (*F)(std::uint8_t)>
inline constexpr LossyTable kLosslessTableOf = [] {
    LossyTable t;
    for (int b = 0; b < 256; ++b) t.bytes[b] = F(static_cast<std::uint8_t>(b));
    return t;
}();

constexpr bool IsBoxDrawing(char32_t cp) {
    return cp >= 0x2500 && cp <= 0x25A0;
}

constexpr bool IsYo(std::uint8_t windowsByte) {
    return windowsByte == 0xA8 || windowsByte == 0xB8;
}

// A plain ASCII stand-in for a character a code lacks; "?" where none says the same.
constexpr std::string_view StandIn(char32_t cp) {
    switch (cp) {
        case 0x00AB:
        case 0x00BB:
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x201F:
        case 0x2039:
        case 0x203A:
            return "\"";
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x201B:
            return "'";
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x00AD:
            return "-";
        case 0x2026:
            return "...";
        case 0x2022:
        case 0x2219:
        case 0x00B7:
            return "*";
        case 0x20AC:
            return "EUR";
        case 0x2116:
            return "No";
        case 0x00A9:
            return "(c)";
        case 0x00AE:
            return "(R)";
        case 0x2122:
            return "(TM)";
        case 0x00B0:
            return "o";
        case 0x00B1:
            return "+-";
        case 0x00B2:
            return "2";
        case 0x00B5:
            return "u";
        case 0x00A0:
            return " ";
        case 0x00A4:
            return "$";
        case 0x00A6:
            return "|";
        case 0x00A7:
            return "S";
        case 0x00AC:
            return "!";
        case 0x00B6:
            return "P";
        case 0x00F7:
            return "/";
        case 0x2020:
            return "+";
        case 0x2021:
            return "++";
        case 0x2030:
            return "0/00";
        case 0x221A:
            return "V";
        case 0x2248:
            return "~";
        case 0x2264:
            return "<=";
        case 0x2265:
            return ">=";
        case 0x2320:
        case 0x2321:
            return "|";
        // Box drawing: lines as - and |, everything that joins them as +; blocks as #.
        case 0x2500:
        case 0x2501:
        case 0x2504:
        case 0x2505:
        case 0x2508:
        case 0x2509:
        case 0x254C:
        case 0x254D:
        case 0x2550:
            return "-";
        case 0x2502:
        case 0x2503:
        case 0x2506:
        case 0x2507:
        case 0x250A:
        case 0x250B:
        case 0x254E:
        case 0x254F:
        case 0x2551:
            return "|";
        default:
            break;
    }
    if (cp >= 0x2500 && cp <= 0x257F) return "+";
    if (cp >= 0x2580 && cp <= 0x25A0) return "#";
    return "?";
}

// Whether a write table can lose only bytes from 0x80 to 0xBF, which a write looks for first.
template <class Table>
constexpr bool LosesOnly80ToBf(const Table& t) {
    for (int w = 0; w < 256; ++w)
        if (t.lost[w] && (w < 0x80 || w > 0xBF)) return false;
    return true;
}

constexpr WriteBytes BytesOf(std::string_view s) {
    WriteBytes w{};
    for (char c : s) w.bytes[w.count++] = static_cast<std::uint8_t>(c);
    return w;
}

// The loss marks of a read by byte rules: a byte is lost when the Windows-1251 byte it becomes
// means another character than it did in its own code. Where Windows-1251 has that character
// (KOI-8's Ё and ё, DOS's № and °), it is the rules that change it, and it is told so.
constexpr LossyTable MarkedRead(const std::array<std::uint8_t, 256>& bytes, const HighHalf& from,
                                bool windowsSource) {
    LossyTable t;
    t.bytes = bytes;
    for (int b = 0x80; b < 0x100; ++b) {
        char32_t meant = CodePointIn(from, static_cast<std::uint8_t>(b));
        t.meaning[b] = meant;
        if (windowsSource && FreeWindowsByte(from, b)) {
            t.lost[b] = true;
            t.kind[b] = LossKind::Undefined;
        } else if (Cp1251CodePoint(bytes[b]) != meant) {
            t.lost[b] = true;
            t.kind[b] = detail::Cp1251ByteOf(meant) >= 0 ? LossKind::ClassicRule
                        : IsBoxDrawing(meant)             ? LossKind::BoxDrawing
                                                          : LossKind::NoEquivalent;
        }
        t.anyLost |= t.lost[b];
    }
    return t;
}

// The loss marks of a write by byte rules: a Windows-1251 byte is lost when the byte written
// means another character in the target code. Ё and ё written as Е and е are their own kind.
constexpr LossyTable MarkedWrite(const std::array<std::uint8_t, 256>& bytes, const HighHalf& to) {
    LossyTable t;
    t.bytes = bytes;
    for (int w = 0x80; w < 0x100; ++w) {
        t.meaning[w] = Cp1251CodePoint(static_cast<std::uint8_t>(w));
        if (CodePointIn(to, bytes[w]) == t.meaning[w]) continue;
        t.lost[w] = true;
        t.kind[w] =
            IsYo(static_cast<std::uint8_t>(w)) ? LossKind::Simplified : LossKind::NoEquivalent;
        t.anyLost = true;
    }
    return t;
}

// The Latin write: letters spelt out, Ё and ё as E and e, every other byte as it is, which a
// file of Latin letters cannot hold.
constexpr MultiByteTable MarkedLatinWrite() {
    MultiByteTable t;
    for (int w = 0; w < 256; ++w) {
        auto b = static_cast<std::uint8_t>(w);
        t.out[w] = WinToLatin(FlattenYo(b));
        t.meaning[w] = Cp1251CodePoint(b);
        if (w < 0x80 || (w >= 0xC0)) continue;
        t.lost[w] = true;
        t.anyLost = true;
        t.kind[w] = IsYo(b) ? LossKind::Simplified : LossKind::NoEquivalent;
    }
    return t;
}

// Exact reading: each byte's character as Windows-1251, or a stand-in. Windows-1251's own free
// byte 0x98 stays as it is and is told as undefined, as by the byte rules: exact reading must
// not make that report go away.
constexpr MultiByteTable ExactRead(const HighHalf& from, bool windowsSource) {
    MultiByteTable t;
    for (int b = 0; b < 256; ++b) {
        char32_t meant = CodePointIn(from, static_cast<std::uint8_t>(b));
        t.meaning[b] = meant;
        int w = detail::Cp1251ByteOf(meant);
        if (windowsSource && FreeWindowsByte(from, b)) {
            t.out[b] = b == 0x98 ? WriteBytes{{0x98}, 1} : BytesOf("?");
            t.lost[b] = true;
            t.kind[b] = LossKind::Undefined;
            t.anyLost = true;
            continue;
        }
        if (w >= 0 && !(w == 0x98 && meant != 0x98)) {
            t.out[b] = {{static_cast<std::uint8_t>(w)}, 1};
            continue;
        }
        t.out[b] = BytesOf(StandIn(meant));
        t.lost[b] = true;
        t.kind[b] = IsBoxDrawing(meant) ? LossKind::BoxDrawing : LossKind::NoEquivalent;
        t.anyLost = true;
    }
    return t;
}

}  // namespace engine
