// The find bar over a file's lines and its hex rows. A piece of a line, as the view shows it, is
// found: forward from the start at that place or before it, backward from just past it at that
// very place; its bytes in the read's code are found in the hex rows. A piece of the dump written
// in hex reads back as its bytes and is found there. Any other pattern, text or hex, finds only
// what a search from the match itself finds again.
//
// The first byte: bit 0 the classic rules, bits 1-2 the read code, bit 3 Ё as Е, bit 4 whole
// words, bit 5 backward, bit 6 a pattern of the input's own bytes, bit 7 the hex style. Three
// bytes then choose the piece (line, start, length); with bit 6 the fourth gives the pattern's
// length, and the pattern follows. The rest is the file.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "find_text.h"
#include "fuzz_support.h"

namespace {

constexpr engine::Code kCodes[] = {engine::Code::Windows, engine::Code::Utf8, engine::Code::Koi8,
                                   engine::Code::Dos};

struct Place {
    std::int64_t line;
    std::size_t byte;
    auto operator<=>(const Place&) const = default;
};

std::string Where(const engine::FindResult& r) {
    return std::to_string(static_cast<int>(r.status)) + " at " + std::to_string(r.match.line) +
           ":" + std::to_string(r.match.byte) + (r.wrapped ? " wrapped" : "");
}

// A match lies in its line, and a forward search from it finds it again.
void CheckMatch(const engine::TextView& view, const engine::FindSettings& s,
                const engine::FindResult& r) {
    if (r.status != engine::FindStatus::Found) return;
    fuzz::Check(r.match.line >= 0 && r.match.line < view.count(), "a match is in a line", Where(r));
    const std::size_t size = view.lineText(r.match.line).bytes().size();
    fuzz::Check(r.match.byte < size && r.match.byte + r.match.bytes <= size,
                "a match lies within its line", Where(r));
    engine::FindSettings again = s;
    again.backward = false;
    again.line = r.match.line;
    again.byte = r.match.byte;
    const engine::FindResult second = engine::FindText(view, again);
    fuzz::Check(second.status == engine::FindStatus::Found && !second.wrapped &&
                    second.match.line == r.match.line && second.match.byte == r.match.byte,
                "a search from a match finds it again", Where(r) + " then " + Where(second));
}

// A match lies in the dump and holds the bytes sought.
void CheckByteMatch(const std::string& dumped, const std::string& sought,
                    const engine::ByteFindResult& r) {
    if (r.status != engine::FindStatus::Found) return;
    fuzz::Check(r.position >= 0 && dumped.compare(static_cast<std::size_t>(r.position),
                                                  sought.size(), sought) == 0,
                "a byte match holds the bytes sought", std::to_string(r.position));
}

std::string AsHex(std::string_view bytes, bool compact) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!compact && !out.empty()) out += ' ';
        if (!compact) out += "0x";
        out += compact ? static_cast<char>(std::tolower(kDigits[c >> 4])) : kDigits[c >> 4];
        out += compact ? static_cast<char>(std::tolower(kDigits[c & 15])) : kDigits[c & 15];
    }
    return out;
}

// The byte where the n-th character of a line begins, in the line's own form.
std::size_t ByteOfCharacter(const engine::LineText& line, std::size_t n) {
    if (!line.wide()) return n;
    const std::string_view bytes = line.bytes();
    std::size_t at = 0;
    for (; at < bytes.size(); ++at)
        if ((static_cast<std::uint8_t>(bytes[at]) & 0xC0) != 0x80 && n-- == 0) break;
    return at;
}

// Where each character of well-formed UTF-8 begins.
std::vector<std::size_t> CharacterStarts(std::string_view utf8) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if ((static_cast<std::uint8_t>(utf8[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t flags = data[0];
    const bool classic = flags & 1;
    const engine::Code code = kCodes[(flags >> 1) & 3];
    const std::uint8_t pickLine = data[1], pickStart = data[2], pickLength = data[3];
    std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    std::string ownPattern;
    if (flags & 0x40) {
        const std::size_t n =
            std::min<std::size_t>(rest.size(), static_cast<std::uint8_t>(rest[0]) % 24);
        ownPattern.assign(rest.substr(1, n));
        rest.remove_prefix(std::min(rest.size(), n + 1));
    }

    engine::MemoryFileSystem files;
    fuzz::Harness h(files);
    const engine::ReadResult read =
        fuzz::ReadIn(files, h, std::string(rest),
                     {.path = fuzz::kInputName,
                      .code = code,
                      .rules = classic ? engine::Rules::Classic : engine::Rules::True});
    if (read.status != engine::ReadStatus::Completed) return 0;
    const std::string dumped = fuzz::CheckHexRows(h.hex.data);

    engine::FindSettings settings;
    settings.yoIsYe = flags & 8;
    settings.wholeWords = flags & 0x10;
    settings.backward = flags & 0x20;

    // A pattern of the input's own: text, and hex when it reads as hex.
    if (flags & 0x40) {
        settings.pattern = ownPattern;
        const engine::FindResult r = engine::FindText(h.text, settings);
        fuzz::Check((r.status == engine::FindStatus::EmptyPattern) == ownPattern.empty(),
                    "only an empty pattern is empty", Where(r));
        CheckMatch(h.text, settings, r);
        for (const std::optional<std::string>& sought :
             {engine::ParseHexBytes(ownPattern), engine::TextInCode(ownPattern, code)}) {
            if (!sought || sought->empty()) continue;
            CheckByteMatch(
                dumped, *sought,
                engine::FindBytes(h.hex.data, {.bytes = *sought, .backward = settings.backward}));
        }
        return 0;
    }

    // A piece of the dump, in hex.
    if (!dumped.empty()) {
        const std::size_t start = (pickLine * 256 + pickStart) % dumped.size();
        const std::string piece = dumped.substr(start, 1 + pickLength % 8);
        const std::optional<std::string> parsed = engine::ParseHexBytes(AsHex(piece, flags & 0x80));
        fuzz::Check(parsed && *parsed == piece, "bytes written in hex read back",
                    AsHex(piece, flags & 0x80));
        const auto from = static_cast<std::int64_t>(start);
        const engine::ByteFindResult first = engine::FindBytes(h.hex.data, {.bytes = piece});
        CheckByteMatch(dumped, piece, first);
        fuzz::Check(first.status == engine::FindStatus::Found && first.position <= from,
                    "a piece of the dump is found from the start at or before its place");
        const engine::ByteFindResult back =
            engine::FindBytes(h.hex.data, {.bytes = piece, .position = from + 1, .backward = true});
        fuzz::Check(
            back.status == engine::FindStatus::Found && back.position == from && !back.wrapped,
            "backward from just past a piece finds it there");
    }

    // A piece of a line, as the view shows it.
    if (h.text.count() == 0) return 0;
    const auto k = static_cast<std::int64_t>(pickLine % h.text.count());
    const engine::LineText line = h.text.lineText(k);
    const std::string shown = fuzz::LineUtf8(h.text, k);
    const std::vector<std::size_t> starts = CharacterStarts(shown);
    if (starts.empty()) return 0;
    const std::size_t first = pickStart % starts.size();
    const std::size_t last = std::min(starts.size(), first + 1 + pickLength % 12);
    const std::size_t end = last < starts.size() ? starts[last] : shown.size();
    settings.pattern = shown.substr(starts[first], end - starts[first]);
    settings.wholeWords = false;
    const Place place{k, ByteOfCharacter(line, first)};

    settings.backward = false;
    const engine::FindResult forward = engine::FindText(h.text, settings);
    CheckMatch(h.text, settings, forward);
    fuzz::Check(forward.status == engine::FindStatus::Found && !forward.wrapped &&
                    Place{forward.match.line, forward.match.byte} <= place,
                "a piece of a line is found from the start at or before its place", Where(forward));
    settings.backward = true;
    settings.line = place.line;
    settings.byte = place.byte + 1;
    const engine::FindResult backward = engine::FindText(h.text, settings);
    fuzz::Check(
        backward.status == engine::FindStatus::Found && !backward.wrapped &&
            Place{backward.match.line, backward.match.byte} == place,
        "backward from just past a piece finds it there",
        Where(backward) + " want " + std::to_string(place.line) + ":" + std::to_string(place.byte));

    // By the true rules a one-byte code's line holds the file's characters, and UTF-8's those
    // that were well-formed, all but CR: their bytes in the code are in the dump.
    if (classic || settings.pattern.find("\xEF\xBF\xBD") != std::string::npos ||
        rest.find('\r') != std::string_view::npos)
        return 0;
    if (const std::optional<std::string> bytes = engine::TextInCode(settings.pattern, code)) {
        const engine::ByteFindResult r = engine::FindBytes(h.hex.data, {.bytes = *bytes});
        CheckByteMatch(dumped, *bytes, r);
        fuzz::Check(r.status == engine::FindStatus::Found,
                    "a piece of a line is found in the dump in the read's code");
    }
    return 0;
}
