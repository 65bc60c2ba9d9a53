// Reading by lines. The scanner finds the same runs however the text comes in pieces, and from
// a file as from the text held whole; its runs cover every line once, in order, a change of
// code between each two. A read by lines (the runs found, or runs made up from the input) gives
// every line as the read of the whole file in that line's code gives it.
//
// The first byte: bits 0-1 how many runs to make up (none: the runs found), bits 2-7 the size of
// the pieces the scanner is fed. Then a byte per made-up run: where it starts and its code.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "line_codes.h"
#include "line_codes_line.h"
#include "line_codes_text.h"

namespace {

std::string Describe(const engine::LineCodes& found) {
    std::string out;
    for (const engine::CodeRun& r : found.runs)
        out += std::to_string(r.firstLine) + "-" + std::to_string(r.lastLine) + ":" +
               std::string(engine::CodeOf(r.code).name) + " ";
    return out;
}

// The codes a run can have: those the scanner weighs.
std::vector<engine::Code> RunCodes() {
    std::vector<engine::Code> codes(engine::PairScoredCodes().begin(),
                                    engine::PairScoredCodes().end());
    codes.push_back(engine::Code::Utf8);
    return codes;
}

std::int64_t LinesOf(std::string_view text) {
    std::int64_t n = 0;
    for (char c : text) n += c == '\n';
    return n + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

void CheckRuns(const engine::LineCodes& found, std::string_view text) {
    const std::string seen = Describe(found);
    bool high = false;
    for (char c : text) high = high || static_cast<std::uint8_t>(c) >= 0x80;
    // A line of a byte or two above 0x7F says too little to change the code by, so a text may
    // have such bytes and still no runs (it is then read in one code); never runs without them.
    if (!high) fuzz::Check(found.runs.empty(), "no runs without a byte above 0x7F", seen);
    if (found.runs.empty()) return;
    const std::vector<engine::Code> codes = RunCodes();
    std::int64_t next = 1;
    for (std::size_t i = 0; i < found.runs.size(); ++i) {
        const engine::CodeRun& r = found.runs[i];
        fuzz::Check(r.firstLine == next && r.lastLine >= r.firstLine, "runs follow one another",
                    seen);
        fuzz::Check(std::find(codes.begin(), codes.end(), r.code) != codes.end(),
                    "a run's code is one the scanner weighs", seen);
        if (i > 0) fuzz::Check(r.code != found.runs[i - 1].code, "runs change code", seen);
        next = r.lastLine + 1;
    }
    fuzz::Check(next == LinesOf(text) + 1, "the runs cover every line", seen);
}

engine::ReadResult ReadWith(engine::MemoryFileSystem& files, fuzz::Harness& h,
                            const std::string& text, engine::Code code,
                            std::vector<engine::CodeRun> runs = {}) {
    return fuzz::ReadIn(files, h, text,
                        {.path = fuzz::kInputName,
                         .code = code,
                         .rules = engine::Rules::True,
                         .lineCodes = std::move(runs)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const std::size_t madeUp = flags & 3;
    if (size < 1 + madeUp) return 0;
    const std::span<const std::uint8_t> runBytes(data + 1, madeUp);
    const std::span<const std::uint8_t> bytes(data + 1 + madeUp, size - 1 - madeUp);
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    const engine::LineCodes whole = engine::DetectLineCodes(bytes);
    CheckRuns(whole, text);
    const std::size_t piece = 1 + (flags >> 2);
    engine::LineCodeScanner scanner;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        scanner.feed(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    const engine::LineCodes pieces = scanner.finish();
    fuzz::Check(pieces.runs == whole.runs, "the runs do not depend on the pieces",
                Describe(pieces) + "vs " + Describe(whole));

    engine::MemoryFileSystem files;
    files.add(fuzz::kInputName, text);
    const std::optional<engine::LineCodes> fromFile =
        engine::DetectFileLineCodes(files, fuzz::kInputName, engine::Unpacking::None);
    fuzz::Check(fromFile && fromFile->runs == whole.runs, "a file's runs are its text's");
    if (!whole.runs.empty()) {
        fuzz::Check(
            !engine::LineCodesLine(whole).empty() && !engine::LineCodesMessage(whole).empty(),
            "the runs are named");
    }

    // The runs of the read: those found, or made up from the input's bytes.
    std::vector<engine::CodeRun> runs = whole.runs;
    const std::int64_t lines = LinesOf(text);
    if (madeUp > 0 && lines > 0) {
        const std::vector<engine::Code> codes = RunCodes();
        runs.clear();
        for (std::uint8_t b : runBytes) {
            const std::int64_t first =
                runs.empty() ? 1 : std::min(lines, runs.back().firstLine + 1 + (b >> 4));
            if (!runs.empty() && first <= runs.back().firstLine) break;
            const engine::Code code = codes[(b & 15) % codes.size()];
            if (!runs.empty()) runs.back().lastLine = first - 1;
            runs.push_back({first, lines, code});
        }
    }
    if (runs.size() < 2) return 0;

    fuzz::Harness mixed(files);
    if (ReadWith(files, mixed, text, runs[0].code, runs).status != engine::ReadStatus::Completed)
        return 0;
    fuzz::CheckHexRows(mixed.hex.data);
    const std::vector<std::string> got = fuzz::LinesUtf8(mixed.text);
    // Each code's own read, once.
    std::map<engine::Code, std::vector<std::string>> alone;
    for (const engine::CodeRun& r : runs) {
        if (alone.contains(r.code)) continue;
        fuzz::Harness h(files);
        if (ReadWith(files, h, text, r.code).status != engine::ReadStatus::Completed) return 0;
        alone[r.code] = fuzz::LinesUtf8(h.text);
    }
    const std::string seen = Describe({runs});
    for (const engine::CodeRun& r : runs) {
        const std::vector<std::string>& want = alone[r.code];
        for (std::int64_t line = r.firstLine; line <= r.lastLine; ++line) {
            const auto i = static_cast<std::size_t>(line - 1);
            // A file's last line may be empty and so not a line of the view.
            if (i >= want.size() && i >= got.size()) continue;
            fuzz::Check(i < want.size() && i < got.size() && got[i] == want[i],
                        "a line read by lines is the line read in its run's code",
                        seen + "line " + std::to_string(line));
        }
    }
    return 0;
}
