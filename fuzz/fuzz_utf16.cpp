// A UTF-16 file read by the true rules, against a decoder written here as the Unicode standard
// and Python cut ill-formed input: a surrogate without its partner is one piece of two bytes;
// what the file ends in the middle of (a high surrogate, an odd byte, or both) is one piece.
// Each piece becomes one U+FFFD and one ill-formed loss that names its bytes. Every other
// character comes through as it is, also a surrogate pair that the block boundary cuts.
//
// The first byte: bit 0 the byte order, bit 1 a well-formed text made of the rest (two bytes a
// character, surrogates moved to the planes above), bits 4-6 all set a file whose rest begins
// just before the first block boundary.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

bool IsHigh(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

struct Decoded {
    std::u32string chars;          // a U+FFFD for each ill-formed piece
    std::vector<char32_t> pieces;  // each piece's bytes, as the loss report tells them
};

Decoded Reference(std::string_view body, bool bigEndian) {
    Decoded d;
    auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(body[i]); };
    auto unitAt = [&](std::size_t i) {
        return bigEndian ? char32_t{byteAt(i)} << 8 | byteAt(i + 1)
                         : char32_t{byteAt(i + 1)} << 8 | byteAt(i);
    };
    auto piece = [&](std::size_t at, std::size_t n) {
        d.chars += U'\uFFFD';
        d.pieces.push_back(
            engine::IllFormedBytes(reinterpret_cast<const std::uint8_t*>(body.data()) + at, n));
    };
    std::size_t i = 0;
    std::ptrdiff_t high = -1;  // where a high surrogate waits for its partner
    for (; i + 1 < body.size(); i += 2) {
        const char32_t u = unitAt(i);
        if (high >= 0) {
            if (IsLow(u)) {
                d.chars += 0x10000 + ((unitAt(static_cast<std::size_t>(high)) - 0xD800) << 10) +
                           (u - 0xDC00);
                high = -1;
                continue;
            }
            piece(static_cast<std::size_t>(high), 2);
            high = -1;
        }
        if (IsHigh(u))
            high = static_cast<std::ptrdiff_t>(i);
        else if (IsLow(u))
            piece(i, 2);
        else
            d.chars += u;
    }
    const std::size_t from = high >= 0 ? static_cast<std::size_t>(high) : i;
    if (from < body.size()) piece(from, body.size() - from);
    return d;
}

// The lines a read makes of characters: cut at LF, CR dropped, no empty last line.
std::vector<std::string> LinesOf(const std::u32string& chars) {
    std::vector<std::string> lines;
    std::string line;
    for (char32_t c : chars) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        engine::AppendUtf8(line, c);
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void AppendUnit(std::string& out, char32_t u, bool bigEndian) {
    const auto hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
}

// Two bytes a character; a value in the surrogates' range stands for one above U+FFFF.
std::string WellFormed(std::string_view rest, bool bigEndian) {
    std::string out;
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2) {
        char32_t c = static_cast<std::uint8_t>(rest[i]) |
                     char32_t{static_cast<std::uint8_t>(rest[i + 1])} << 8;
        if (c >= 0xD800 && c <= 0xDFFF) c = 0x10000 + (c - 0xD800) * 0x1FF;
        if (c < 0x10000) {
            AppendUnit(out, c, bigEndian);
            continue;
        }
        AppendUnit(out, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
        AppendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const bool bigEndian = (flags & 1) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string body = (flags & 2) ? WellFormed(rest, bigEndian) : std::string(rest);
    if ((flags & 0x70) == 0x70) {
        // Units of "a" up to a few bytes before the boundary: a pair or a piece may straddle it.
        std::string pad;
        const std::size_t units = (engine::kBlockSize - 2 - 2 * (1 + flags % 4)) / 2;
        for (std::size_t k = 0; k < units; ++k) AppendUnit(pad, 'a', bigEndian);
        body = pad + body;
    }
    const std::string file = (bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) + body;

    engine::MemoryFileSystem files;
    fuzz::Harness h(files);
    const engine::ReadResult r = fuzz::ReadIn(
        files, h, file,
        {.path = fuzz::kInputName,
         .code = engine::Code::Utf16,
         .rules = engine::Rules::True,
         .preferredForm = (flags & 8) ? engine::LineForm::Utf8 : engine::LineForm::Windows});
    fuzz::Check(
        r.status == engine::ReadStatus::Completed || r.status == engine::ReadStatus::NotText,
        "a UTF-16 file with its byte-order mark reads");
    const std::string dumped = fuzz::CheckHexRows(h.hex.data);
    if (r.status != engine::ReadStatus::Completed) return 0;
    fuzz::Check(dumped == file, "the hex view dumps the file as it is");

    const Decoded expected = Reference(body, bigEndian);
    if (flags & 2) fuzz::Check(expected.pieces.empty(), "the harness made well-formed UTF-16");
    const std::vector<std::string> lines = fuzz::LinesUtf8(h.text);
    const std::vector<std::string> want = LinesOf(expected.chars);
    fuzz::Check(lines.size() == want.size(), "as many lines as the reference makes",
                std::to_string(lines.size()) + " vs " + std::to_string(want.size()));
    for (std::size_t i = 0; i < lines.size(); ++i)
        fuzz::Check(lines[i] == want[i], "each line as the reference decodes it",
                    "line " + std::to_string(i + 1));

    const auto illFormed = static_cast<std::size_t>(r.losses.count(engine::LossKind::IllFormed));
    fuzz::Check(illFormed == expected.pieces.size(), "one ill-formed loss per piece",
                std::to_string(illFormed) + " vs " + std::to_string(expected.pieces.size()));
    fuzz::Check(r.losses.total() == r.losses.count(engine::LossKind::IllFormed),
                "UTF-16 loses nothing but ill-formed pieces");
    std::size_t k = 0;
    for (const engine::LossPlace& place : r.losses.first) {
        if (place.kind != engine::LossKind::IllFormed) continue;
        fuzz::Check(k < expected.pieces.size() && place.character == expected.pieces[k],
                    "the loss names the piece's own bytes", "piece " + std::to_string(k));
        ++k;
    }
    return 0;
}
