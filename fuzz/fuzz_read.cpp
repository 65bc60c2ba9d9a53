// The read command over arbitrary bytes, under every combination of read code, unpacking,
// numbering and column clearing, also across the first block boundary. The block-at-a-time
// loop must give exactly what the general byte loop gives.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cp1251.h"
#include "fuzz_support.h"
#include "read_command.h"

namespace {

using engine::operator""_w;

constexpr const char* kName = "input.txt";

fuzz::ReadResult ReadOnce(const fuzz::ReadChoice& choice, bool fastPath) {
    engine::MemoryFileSystem files;
    files.add(kName, choice.file);
    fuzz::Harness h(files);
    fuzz::ApplyReadOptions(h.state, choice);
    h.state.InputFileName = kName;
    const engine::ReadOutcome outcome = engine::mnuReadClick(h.s, choice.code, fastPath);

    if (outcome == engine::ReadOutcome::Failed) {
        fuzz::Check(choice.file.empty(), "only an empty file fails to read");
        return fuzz::Capture(h, static_cast<int>(outcome));
    }
    fuzz::Check(
        outcome == engine::ReadOutcome::Completed || outcome == engine::ReadOutcome::NotText,
        "a read of an existing file completes");
    fuzz::CheckHexRows(h.hex.data);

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
