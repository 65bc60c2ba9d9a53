#include "part_text.h"

#include <gmime/gmime.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "codes.h"
#include "file_head.h"
#include "utf_decoders.h"

namespace mail {
namespace {

using engine::Code;
using engine::Decoding;
using engine::LossKind;

// Every Windows-1251 byte as the UTF-8 of its character.
const engine::MultiByteTable& kWindowsUtf8 = *engine::CodeOf(Code::Utf8).writeMulti;

void PutWindows(std::uint8_t w, Utf8Text& out) {
    const engine::WriteBytes& to = kWindowsUtf8.out[w];
    out.bytes.append(reinterpret_cast<const char*>(to.bytes.data()), to.count);
}

void PutUtf8(std::string_view bytes, Utf8Text& out) {
    engine::Utf8Decoder utf8;
    bool atStart = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        engine::DecodeStep step = utf8.feed(b);
        // The bytes of a sequence cut short, each told as itself.
        for (std::size_t k = step.abandoned; k > 0; --k)
            out.putLost(static_cast<std::uint8_t>(bytes[i - k]), LossKind::IllFormed);
        if (step.kind == engine::DecodeStep::Pending) continue;
        if (step.kind == engine::DecodeStep::Bad)
            out.putLost(b, LossKind::IllFormed);
        else if (!(atStart && step.cp == 0xFEFF))  // a byte-order mark is no character
            out.put(step.cp);
        atStart = false;
    }
    for (std::size_t k = static_cast<std::size_t>(utf8.finish()); k > 0; --k)
        out.putLost(static_cast<std::uint8_t>(bytes[bytes.size() - k]), LossKind::IllFormed);
}

// Each byte as its UTF-8, with what the byte loses on the way (its meaning, how it is lost).
void PutByTable(std::string_view bytes, const engine::MultiByteTable& table, Utf8Text& out) {
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (table.lost[b]) out.noteLost(table.meaning[b], table.kind[b]);
        const engine::WriteBytes& to = table.out[b];
        out.bytes.append(reinterpret_cast<const char*>(to.bytes.data()), to.count);
    }
}

// The characters of the one-byte codes of the table, as their standards have them.
const engine::HighHalf* HighHalfOf(Code code) {
    return engine::CodeOf(code).unicode;
}

// A letter names its code, so each byte is read as the character it stands for there. Nothing
// is lost but Windows-1251's free byte 0x98, told as undefined as every read of that code does.
engine::MultiByteTable ByMeaning(const engine::HighHalf& high, bool windows) {
    engine::MultiByteTable t;
    for (int b = 0; b < 256; ++b) {
        const char32_t cp = engine::CodePointIn(high, static_cast<std::uint8_t>(b));
        std::string utf8;
        engine::AppendUtf8(utf8, cp);
        for (char c : utf8) t.out[b].bytes[t.out[b].count++] = static_cast<std::uint8_t>(c);
        t.meaning[b] = cp;
    }
    if (windows) {
        t.lost[0x98] = true;
        t.kind[0x98] = LossKind::Undefined;
    }
    return t;
}

// By the rules of the read in a code (a part naming no charset is read as the menu's read would
// read it): each Windows-1251 byte they give as its character, their losses counted.
engine::MultiByteTable ByRules(const engine::LossyTable& rules) {
    engine::MultiByteTable t;
    for (int b = 0; b < 256; ++b) {
        t.out[b] = kWindowsUtf8.out[rules.bytes[b]];
        t.lost[b] = rules.lost[b];
        t.kind[b] = rules.kind[b];
        t.meaning[b] = rules.meaning[b];
    }
    return t;
}

// Through iconv to code points; false when iconv does not know the charset.
bool PutViaIconv(std::string_view bytes, const char* charset, Utf8Text& out) {
    iconv_t cd = iconv_open("UTF-32LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[16384];
    auto take = [&](const char* end) {
        for (const char* p = buffer; p + 4 <= end; p += 4) {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            out.put(static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) |
                                          (static_cast<char32_t>(u[3]) << 24)));
        }
    };
    auto skipByte = [&] {
        out.putLost(static_cast<std::uint8_t>(*in), LossKind::IllFormed);
        ++in;
        --inLeft;
    };
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
        const int error = errno;
        take(to);
        if (done != static_cast<std::size_t>(-1) || error == E2BIG) continue;
        if (error == EILSEQ)
            skipByte();
        else  // EINVAL: a sequence cut by the end of the part
            while (inLeft > 0) skipByte();
    }
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &to, &toLeft);
    take(to);
    iconv_close(cd);
    return true;
}

// named: the letter names the charset, so its bytes are read by their meaning in it.
void PutInCode(std::string_view bytes, Code code, bool named, Utf8Text& out) {
    const engine::CodeInfo& info = engine::CodeOf(code);
    switch (info.decoding) {
        case Decoding::Bytes:
            // The standard KOI8-R reads Ё and ё at 0xB3 and 0xA3, unlike the KOI-8 read.
            if (const engine::HighHalf* high = HighHalfOf(code); named && high)
                PutByTable(bytes, ByMeaning(*high, code == Code::Windows), out);
            else
                PutByTable(bytes, ByRules(*info.readTable), out);
            return;
        case Decoding::Utf8:
            PutUtf8(bytes, out);
            return;
        case Decoding::Utf16:
            PutViaIconv(bytes, "UTF-16", out);
            return;
        case Decoding::Latin:
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const int next =
                    i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : -1;
                engine::LatinResult r =
                    engine::LatinToWin(static_cast<std::uint8_t>(bytes[i]), next);
                PutWindows(r.byte, out);
                if (r.nextConsumed) ++i;
            }
            return;
        case Decoding::Besm6:
            for (char c : bytes) {
                engine::BesmResult r = engine::BesmToWin(static_cast<std::uint8_t>(c));
                out.bytes.append(static_cast<std::size_t>(r.extraBlanks), ' ');
                PutWindows(r.byte, out);
            }
            return;
    }
}

}  // namespace

void Utf8Text::put(char32_t cp) {
    // What iconv or an entity gives may be no character at all: a surrogate, or past U+10FFFF.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        putLost(cp, LossKind::NoEquivalent);
    else
        engine::AppendUtf8(bytes, cp);
}

Utf8Text DecodePart(std::string_view bytes, std::string_view charset, Code withoutCharset) {
    Utf8Text out;
    out.bytes.reserve(bytes.size());
    if (!charset.empty()) {
        if (auto code = engine::FindCode(charset)) {
            const Decoding d = engine::CodeOf(*code).decoding;
            if (d == Decoding::Bytes || d == Decoding::Utf8) {
                PutInCode(bytes, *code, true, out);
                return out;
            }
        }
        const std::string name(charset);
        if (PutViaIconv(bytes, g_mime_charset_iconv_name(name.c_str()), out)) return out;
    }
    PutInCode(bytes, withoutCharset, false, out);
    return out;
}

std::string CharsetOf(Code code) {
    const engine::CodeInfo& info = engine::CodeOf(code);
    if (info.decoding != Decoding::Bytes && info.decoding != Decoding::Utf8) return {};
    const std::string_view aliases = info.aliases;
    return std::string(aliases.substr(0, aliases.find(' ')));
}

std::optional<Code> CodeBehindLabel(std::string_view bytes, std::string_view charset) {
    // Seven-bit text reads alike in every code it could be labelled with.
    const std::string_view head = bytes.substr(0, engine::kDetectBytes);
    if (std::all_of(head.begin(), head.end(), [](char c) { return (c & 0x80) == 0; }))
        return std::nullopt;
    const std::optional<Code> labelled = engine::FindCode(charset);
    // Valid UTF-8 that says it is UTF-8 is so: no other code gives such bytes by chance.
    if (labelled && engine::CodeOf(*labelled).decoding == Decoding::Utf8 &&
        g_utf8_validate_len(head.data(), head.size(), nullptr))
        return std::nullopt;
    // A charset outside the table is overruled only where it cannot hold eight-bit text at all.
    if (!labelled) {
        static constexpr std::string_view kSevenBit[] = {"us-ascii", "ascii", "ansi_x3.4-1968",
                                                         "iso646-us", "us"};
        std::string lower(charset);
        for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
        if (std::find(std::begin(kSevenBit), std::end(kSevenBit), lower) == std::end(kSevenBit))
            return std::nullopt;
    }
    const engine::Detection found =
        engine::DetectCode({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()});
    // A label outside the table stands in as UTF-16, which a text part is never read in anyway.
    const std::optional<Code> other =
        engine::ConfidentOtherCode(found, labelled ? *labelled : Code::Utf16);
    if (!other) return std::nullopt;
    // A label of the same family (KOI8-U on what the detector takes for KOI8-RU) says more than
    // letter pairs can: those codes differ in a few letters only.
    if (labelled && engine::CodeOf(*other).family == engine::CodeOf(*labelled).family)
        return std::nullopt;
    const Decoding d = engine::CodeOf(*other).decoding;
    if (d != Decoding::Bytes && d != Decoding::Utf8) return std::nullopt;
    return other;
}

Utf8Text CheckedUtf8(std::string_view utf8) {
    Utf8Text out;
    PutUtf8(utf8, out);
    return out;
}

void AddLines(const Utf8Text& text, engine::LetterLines& out) {
    std::string line;
    std::vector<engine::LostCharacter> lost;
    auto nextLost = text.lost.begin();
    for (std::size_t i = 0; i < text.bytes.size(); ++i) {
        const char c = text.bytes[i];
        if (c == '\n') {
            out.add(line, lost);
            line.clear();
            lost.clear();
            continue;
        }
        if (nextLost != text.lost.end() && nextLost->offset == i) {
            lost.push_back({line.size(), nextLost->character, nextLost->kind});
            ++nextLost;
        }
        if (c != '\r') line += c;
    }
    if (!line.empty()) out.add(line, lost);
}

}  // namespace mail
