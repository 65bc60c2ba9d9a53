#include "part_text.h"

#include <gmime/gmime.h>
#include <iconv.h>

#include <cerrno>

#include "codes.h"
#include "utf_decoders.h"

namespace mail {
namespace {

using engine::Code;
using engine::Decoding;
using engine::LossKind;

void PutUtf8(std::string_view bytes, Cp1251Text& out) {
    engine::Utf8Decoder utf8;
    bool atStart = true;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        engine::DecodeStep step = utf8.feed(b);
        for (int k = 0; k < step.abandoned; ++k) out.putLost(0, LossKind::IllFormed);
        if (step.kind == engine::DecodeStep::Pending) continue;
        if (step.kind == engine::DecodeStep::Bad)
            out.putLost(b, LossKind::IllFormed);
        else if (!(atStart && step.cp == 0xFEFF))  // a byte-order mark is no character
            out.putCharacter(step.cp);
        atStart = false;
    }
    for (int k = utf8.finish(); k > 0; --k) out.putLost(0, LossKind::IllFormed);
}

// By each byte's meaning in the named standard: a letter names its code, so a sign is carried
// as the sign, or as a stand-in that is counted.
void PutByTable(std::string_view bytes, const engine::MultiByteTable& table, Cp1251Text& out) {
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        const engine::WriteBytes& to = table.out[b];
        if (table.lost[b]) out.noteLost(table.meaning[b], table.kind[b]);
        for (std::uint8_t k = 0; k < to.count; ++k) out.put(to.bytes[k]);
    }
}

// Through iconv to code points; false when iconv does not know the charset.
bool PutViaIconv(std::string_view bytes, const char* charset, Cp1251Text& out) {
    iconv_t cd = iconv_open("UTF-32LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[16384];
    auto take = [&](const char* end) {
        for (const char* p = buffer; p + 4 <= end; p += 4) {
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            out.putCharacter(static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) |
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

// By the rules of the read in `code` (a part naming no charset is read as the menu's read would
// read it), the losses counted, nothing replaced.
void PutByRules(std::string_view bytes, const engine::LossyTable& table, Cp1251Text& out) {
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (table.lost[b]) out.noteLost(table.meaning[b], table.kind[b]);
        out.put(table.bytes[b]);
    }
}

// named: the letter names the charset, so its bytes are read by their meaning in it.
void PutInCode(std::string_view bytes, Code code, bool named, Cp1251Text& out) {
    const engine::CodeInfo& info = engine::CodeOf(code);
    switch (info.decoding) {
        case Decoding::Bytes:
            // The standard KOI8-R reads Ё and ё at 0xB3 and 0xA3, unlike the KOI-8 read.
            if (named)
                PutByTable(bytes, *info.exactRead, out);
            else
                PutByRules(bytes, *info.readTable, out);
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
                out.put(r.byte);
                if (r.nextConsumed) ++i;
            }
            return;
        case Decoding::Besm6:
            for (char c : bytes) {
                engine::BesmResult r = engine::BesmToWin(static_cast<std::uint8_t>(c));
                out.bytes.append(static_cast<std::size_t>(r.extraBlanks), ' ');
                out.put(r.byte);
            }
            return;
    }
}

}  // namespace

void Cp1251Text::putCharacter(char32_t cp) {
    const int w = cp < 0x10000 ? engine::detail::Cp1251ByteOf(cp) : -1;
    if (w < 0)
        putLost(cp, LossKind::NoEquivalent);
    else
        put(static_cast<std::uint8_t>(w));
}

Cp1251Text ToCp1251(std::string_view bytes, std::string_view charset, Code withoutCharset) {
    Cp1251Text out;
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

Cp1251Text Utf8ToCp1251(std::string_view utf8) {
    Cp1251Text out;
    PutUtf8(utf8, out);
    return out;
}

void AddLines(const Cp1251Text& text, engine::LetterLines& out) {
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
