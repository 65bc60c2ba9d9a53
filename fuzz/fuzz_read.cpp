// The read command over arbitrary bytes, under every combination of read code, unpacking,
// numbering and column clearing, also across the first block boundary. The block-at-a-time
// loop must give exactly what the general byte loop gives; a read that decodes characters shows
// them in the hex view where they start.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cp1251.h"
#include "fuzz_support.h"
#include "read_command.h"

namespace {

using engine::operator""_w;

constexpr const char* kName = "input.txt";

bool StartsWithByteOrderMark(const std::string& file) {
    return file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF");
}

// In a UTF-8 read an ASCII byte shows itself; a character stands at its first byte, the bytes
// that continue it (and a skipped byte-order mark) show ".". So, while no line was split, numbered
// or cut, the lines are the character column without those dots and CRs, cut at LF.
void CheckUtf8Column(const fuzz::Harness& h, const std::string& raw, const std::string& chars,
                     bool linesAsRead) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto r = static_cast<std::uint8_t>(raw[i]);
        const auto c = static_cast<std::uint8_t>(chars[i]);
        if (r < 0x80) fuzz::Check(c == r, "an ASCII byte shows itself", std::to_string(i));
        if (r >= 0x80 && r < 0xC0)
            fuzz::Check(c == '.' || c == '?', "a continuation byte starts no character",
                        std::to_string(i));
        if (r >= 0x80) fuzz::Check(c >= 0x80 || c == '.' || c == '?', "a lead byte's character");
        if ((r >= 0x80 && c == '.') || c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            continue;
        }
        line += static_cast<char>(c);
    }
    if (!line.empty()) lines.push_back(line);
    if (!linesAsRead) return;
    for (std::int64_t i = 0; i < h.text.count(); ++i)
        if (h.text.line(i).size() > 250) return;
    fuzz::Check(static_cast<std::int64_t>(lines.size()) == h.text.count(),
                "the character column holds the lines", std::to_string(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i)
        fuzz::Check(h.text.line(static_cast<std::int64_t>(i)) == lines[i],
                    "the character column holds the lines", "line " + std::to_string(i));
}

// In a UTF-16 read every unit shows at its first byte: the second byte of a unit is "." or,
// ill-formed, "?".
void CheckUtf16Column(const std::string& chars) {
    for (std::size_t i = 1; i < chars.size(); i += 2)
        fuzz::Check(chars[i] == '.' || chars[i] == '?', "a unit's second byte starts nothing",
                    std::to_string(i));
}

fuzz::ReadResult ReadOnce(const fuzz::ReadChoice& choice, bool fastPath) {
    engine::MemoryFileSystem files;
    files.add(kName, choice.file);
    fuzz::Harness h(files);
    fuzz::ApplyReadOptions(h.state, choice);
    h.state.InputFileName = kName;
    const engine::ReadOutcome outcome = engine::mnuReadClick(h.s, choice.code, fastPath);

    const engine::Decoding decoding = engine::CodeOf(choice.code).decoding;
    if (outcome == engine::ReadOutcome::Failed) {
        fuzz::Check(choice.file.empty() || (decoding == engine::Decoding::Utf16 &&
                                            !StartsWithByteOrderMark(choice.file)),
                    "only an empty file, or UTF-16 without its mark, fails to read");
        return fuzz::Capture(h, static_cast<int>(outcome));
    }
    fuzz::Check(
        outcome == engine::ReadOutcome::Completed || outcome == engine::ReadOutcome::NotText,
        "a read of an existing file completes");
    std::string chars;
    const std::string raw = fuzz::CheckHexRows(h.hex.data, &chars);
    if (decoding == engine::Decoding::Utf8)
        CheckUtf8Column(
            h, raw, chars,
            outcome == engine::ReadOutcome::Completed && !choice.numerate && !choice.clearColumns);
    if (decoding == engine::Decoding::Utf16) CheckUtf16Column(chars);

    // Every byte that entered the loop was counted once and dumped once.
    std::int64_t counted = 0;
    for (auto n : h.state.ByteCounts) counted += n;
    fuzz::Check(counted == h.hex.data.dumpPosition(), "byte counts add up to the bytes dumped");
    fuzz::Check(counted <= static_cast<std::int64_t>(choice.file.size()),
                "no more bytes than the file holds");
    if (outcome == engine::ReadOutcome::NotText) {
        fuzz::Check(h.text.count() == 0 && h.hex.count() == 1,
                    "a read stopped as not text keeps one hex row");
    }
    if (choice.clearColumns)
        fuzz::Check(h.state.MaxLineLength <= 72, "cleared columns keep lines to 72 bytes");

    const std::size_t prefix = h.state.NumberLines ? 9 : 0;
    for (std::int64_t i = 0; i < h.text.count(); ++i)
        fuzz::Check(h.text.line(i).size() <= prefix + 251 + 127,
                    "no line longer than a blank run allows");

    // The report names the file's size, not the bytes that the loop took.
    const std::string sizeLine =
        std::string("Размер : "_w) + std::to_string(choice.file.size()) + std::string(" байт"_w);
    const auto marker = static_cast<std::size_t>(h.state.StatisticsLine);
    fuzz::Check(h.help.lines.size() == marker + 70 && h.help.lines[marker + 2] == sizeLine,
                "the report follows the marker and names the file size");
    return fuzz::Capture(h, static_cast<int>(outcome));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ReadChoice choice = fuzz::DecodeInput(data, size);
    const fuzz::ReadResult fast = ReadOnce(choice, true);
    const fuzz::ReadResult general = ReadOnce(choice, false);
    if (!(fast == general))
        fuzz::Fail("the fast and the general read differ:", fuzz::FirstDifference(fast, general));
    return 0;
}
