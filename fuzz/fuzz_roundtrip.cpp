// Read, expand tabs, then write in every write code and line-end style. Whatever the input,
// the hex rows keep their layout and every written file is exactly the bytes put; a plain
// Windows text comes back byte for byte, with CR LF line ends; and what was written reads back,
// in its code, as the lines through the code's tables (UTF-8: the very lines).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codes.h"
#include "cp1251.h"
#include "document.h"
#include "fuzz_support.h"
#include "line_operations.h"
#include "read_command.h"
#include "write_command.h"

namespace {

using engine::operator""_w;

constexpr const char* kName = "input.txt";

constexpr engine::LineEnds kLineEnds[] = {engine::LineEnds::Dos, engine::LineEnds::Unix};
constexpr std::size_t kNumberPrefix = 9;  // "000001 : " of a numbered read

// Whether the code writes Ё and ё as Е and е, as the first codes do.
bool FlattensYo(const engine::CodeInfo& code) {
    if (code.decoding == engine::Decoding::Utf16) return false;
    if (code.writeTable)
        return code.writeTable->bytes[0xA8] == code.writeTable->bytes[0xC5] &&
               code.writeTable->bytes[0xB8] == code.writeTable->bytes[0xE5];
    const auto same = [&](int a, int b) {
        const engine::WriteBytes& x = code.writeMulti->out[a];
        const engine::WriteBytes& y = code.writeMulti->out[b];
        return x.count == y.count &&
               std::equal(x.bytes.begin(), x.bytes.begin() + x.count, y.bytes.begin());
    };
    return same(0xA8, 0xC5) && same(0xB8, 0xE5);
}

std::string OutputName(engine::WriteCode code, engine::LineEnds ends) {
    return "output-" + std::string(engine::CodeOf(code).name) + "-" +
           std::to_string(static_cast<int>(ends)) + ".txt";
}

// A text that a Windows read keeps whole: no Ё or ё (written as Е and е), no CR but in CR LF
// (a lone CR is dropped), no line over 250 bytes (split into two lines).
bool SurvivesWindowsRoundTrip(const std::string& file) {
    std::size_t lineLength = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(file[i]);
        if (b == 0xA8 || b == 0xB8) return false;
        if (b == '\r') {
            if (i + 1 == file.size() || file[i + 1] != '\n') return false;
            continue;
        }
        if (b == '\n') {
            lineLength = 0;
            continue;
        }
        if (++lineLength > 250) return false;
    }
    return true;
}

// The file's lines, each ended by `end`, the last one too; the tabs expanded when asked.
std::string WithLineEnds(const std::string& file, const char* end, bool expandTabs) {
    std::string out, line;
    auto flush = [&] {
        out += line;
        out += end;
        line.clear();
    };
    for (char c : file) {
        if (c == '\r') continue;
        if (c == '\n') {
            flush();
            continue;
        }
        if (c == '\t' && expandTabs)
            line.append(8 - line.size() % 8, ' ');
        else
            line += c;
    }
    if (!line.empty()) flush();
    return out;
}

// Returns the written file's bytes. Every code and line-end style writes a file of its own
// name, so that the file is there only when this write committed it.
const std::string& Write(fuzz::Harness& h, engine::MemoryFileSystem& files, engine::WriteCode code,
                         engine::LineEnds ends) {
    static const std::string kNothing;
    const std::string name = OutputName(code, ends);
    h.state.options.lineEnds = ends;
    h.dialogs.outputAnswers.push_back(name);
    files.writes.clear();
    const engine::WriteOutcome outcome = engine::mnuWriteClick(h.s, code);
    if (h.text.count() == 0) {
        fuzz::Check(outcome == engine::WriteOutcome::NothingToWrite,
                    "an empty text view writes nothing");
        h.dialogs.outputAnswers.clear();
        return kNothing;
    }
    fuzz::Check(outcome == engine::WriteOutcome::Written, "a write to memory completes");
    const std::string* written = files.find(name);
    fuzz::Check(written != nullptr, "a completed write commits its file");
    const std::string& bytes = *written;

    // Full blocks, then the rest; the caption names the size of what was written.
    std::size_t total = 0;
    for (std::size_t k = 0; k < files.writes.size(); ++k) {
        const std::size_t n = files.writes[k];
        fuzz::Check(n > 0, "no empty block write");
        if (k + 1 < files.writes.size())
            fuzz::Check(n == engine::kBlockSize, "every block but the last is full");
        fuzz::Check(n <= engine::kBlockSize, "no block write beyond the buffer");
        total += n;
    }
    fuzz::Check(total == bytes.size(), "the file holds exactly the bytes put");
    const std::string sizeText = "   (" + std::string("размер: "_w) + std::to_string(total) + " ";
    fuzz::Check(h.window.caption().find(sizeText) != std::string::npos,
                "the caption names the written size", h.window.caption());

    // UTF-16's line ends are two bytes, and its other characters may hold the byte 0x0A: its
    // table test checks what it writes.
    const engine::CodeInfo& info = engine::CodeOf(code);
    if (info.decoding == engine::Decoding::Utf16) return bytes;
    // One line end per line; the file ends with one.
    std::int64_t lfs = 0, crlfs = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n') continue;
        ++lfs;
        if (i > 0 && bytes[i - 1] == '\r') ++crlfs;
    }
    fuzz::Check(!bytes.empty() && bytes.back() == '\n', "a written file ends with LF");
    // A line may hold LF bytes of its own only through no path at all: the read cuts at LF.
    fuzz::Check(lfs == h.text.count(), "one LF per line");
    // Lines never hold CR: the read drops it.
    fuzz::Check(crlfs == (ends == engine::LineEnds::Dos ? lfs : 0), "line ends as the style says");
    // The codes that flatten Ё and ё write no byte that reads back as either.
    if (FlattensYo(info))
        for (unsigned char c : bytes) {
            const std::uint8_t read = info.readTable->bytes[c];
            fuzz::Check(read != 0xA8 && read != 0xB8, "no Ё or ё reaches a written file");
        }
    return bytes;
}

// The text view's lines as the write takes them: without the numbering of a numbered read.
std::vector<std::string> LinesWritten(const fuzz::Harness& h) {
    std::vector<std::string> lines;
    for (std::int64_t i = 0; i < h.text.count(); ++i) {
        std::string_view line = h.text.line(i);
        if (h.state.NumberLines) line.remove_prefix(std::min(line.size(), kNumberPrefix));
        lines.emplace_back(line);
    }
    return lines;
}

// Reads the written file back in its code. Lines of up to 150 bytes without CR or LF can be
// neither split nor taken for a file that is not a text, so they come back one for one: UTF-8
// loses nothing, a one-byte code gives each byte through its write and read tables.
void CheckReadBack(fuzz::Harness& back, const std::vector<std::string>& lines,
                   engine::WriteCode code, engine::LineEnds ends) {
    const engine::CodeInfo& info = engine::CodeOf(code);
    if (info.decoding != engine::Decoding::Utf8 && info.decoding != engine::Decoding::Bytes) return;
    for (const auto& line : lines)
        if (line.size() > 150 || line.find_first_of("\r\n") != std::string::npos) return;
    const engine::ReadResult r =
        engine::ReadDocument(back.s, {.path = OutputName(code, ends), .code = code});
    fuzz::Check(r.status == engine::ReadStatus::Completed, "a written file reads back");
    // The later codes put "?" for what they lack, so their files read back whole; the first
    // codes pass signs as bytes, which their reads then count as changed.
    if (info.afterSeparator)
        fuzz::Check(r.losses.empty(), "a written file reads back without a loss");
    fuzz::Check(back.text.count() == static_cast<std::int64_t>(lines.size()),
                "a written file reads back as many lines");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string expected = lines[i];
        if (info.writeTable)
            for (char& c : expected)
                c = static_cast<char>(
                    info.readTable->bytes[info.writeTable->bytes[static_cast<std::uint8_t>(c)]]);
        fuzz::Check(back.text.line(static_cast<std::int64_t>(i)) == expected,
                    "a written file reads back as its lines",
                    std::string(info.name) + " line " + std::to_string(i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ReadChoice choice = fuzz::DecodeInput(data, size);
    engine::MemoryFileSystem files;
    files.add(kName, choice.file);
    fuzz::Harness h(files);
    fuzz::ApplyReadOptions(h.state, choice);
    h.state.InputFileName = kName;
    const engine::ReadOutcome read = engine::mnuReadClick(h.s, choice.code);
    if (read == engine::ReadOutcome::Failed) return 0;
    const std::string dumped = fuzz::CheckHexRows(h.hex.data);

    const bool plainWindowsRead = choice.code == engine::ReadCode::Windows &&
                                  choice.unpacking == engine::Unpacking::None && !choice.numerate &&
                                  !choice.clearColumns && read == engine::ReadOutcome::Completed;
    const bool identity = plainWindowsRead && SurvivesWindowsRoundTrip(choice.file);
    if (plainWindowsRead) {
        // Nothing was unpacked, decoded or dropped: the dump is the file, its characters too.
        fuzz::Check(dumped == choice.file, "a plain Windows read dumps the file as it is");
    }

    fuzz::Check(!h.state.TextChanged, "a read leaves the text unchanged");
    engine::mnuTabsClick(h.s);
    const bool hadTabs = h.state.TextChanged;
    for (std::int64_t i = 0; i < h.text.count(); ++i)
        fuzz::Check(h.text.line(i).find('\t') == std::string_view::npos, "no tab is left");

    const std::vector<std::string> lines = LinesWritten(h);
    fuzz::Harness back(files);
    for (auto code : fuzz::kWriteCodes) {
        for (auto ends : kLineEnds) {
            const std::string& written = Write(h, files, code, ends);
            // One style is enough: reading back is as slow as all the writes.
            if (!lines.empty() && ends == engine::LineEnds::Unix)
                CheckReadBack(back, lines, code, ends);
            if (!identity || code != engine::WriteCode::Windows) continue;
            const std::string expected =
                WithLineEnds(choice.file, ends == engine::LineEnds::Dos ? "\r\n" : "\n", hadTabs);
            if (written != expected)
                fuzz::Fail("a Windows text does not come back as it was read",
                           "size " + std::to_string(written.size()) + " vs " +
                               std::to_string(expected.size()));
        }
    }
    return 0;
}
