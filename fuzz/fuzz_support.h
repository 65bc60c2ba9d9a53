#pragma once
// What the fuzz targets share: one engine session over in-memory views and files, the options
// decoded from the input's first bytes, the checks of the hex rows, and a read by the true rules.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "block_file.h"
#include "codes.h"
#include "cp1251.h"
#include "document_shells.h"
#include "hex_rows.h"
#include "memory_files.h"
#include "memory_ports.h"
#include "session.h"
#include "utf_decoders.h"
#include "viewer_state.h"
#include "work_file.h"

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "FUZZ INVARIANT BROKEN: %s %s\n", what, detail.c_str());
    std::abort();
}

inline void Check(bool ok, const char* what, const std::string& detail = {}) {
    if (!ok) Fail(what, detail);
}

// Whether bytes are well-formed UTF-8 (no surrogate, nothing past U+10FFFF, no overlong form).
inline bool IsUtf8(std::string_view s) {
    engine::Utf8Decoder d;
    for (char c : s) {
        const engine::DecodeStep step = d.feed(static_cast<std::uint8_t>(c));
        if (step.abandoned > 0 || step.kind == engine::DecodeStep::Bad) return false;
    }
    return d.finish() == 0;
}

// A line of the text view in UTF-8, whichever form the view holds it in.
inline std::string LineUtf8(const engine::TextView& view, std::int64_t i) {
    std::string out;
    engine::AppendShown(out, view.lineText(i), engine::Controls::Keep);
    return out;
}

inline std::vector<std::string> LinesUtf8(const engine::TextView& view) {
    std::vector<std::string> lines;
    for (std::int64_t i = 0; i < view.count(); ++i) lines.push_back(LineUtf8(view, i));
    return lines;
}

// The name the targets give the file they read.
inline constexpr const char* kInputName = "input.txt";

// Puts `file` under the settings' name and reads it into the harness's views.
inline engine::ReadResult ReadIn(engine::MemoryFileSystem& files, engine::MemorySession& h,
                                 const std::string& file, const engine::ReadSettings& settings) {
    files.add(settings.path, file);
    h.state.InputFileName = settings.path;
    return engine::ReadDocument(h.s, settings);
}

// A whole run's worth of state, views and ports, as the CLI holds them.
using Harness = engine::MemorySession;

// The rows of the table of codes that can be read (or written), in its order.
inline std::vector<engine::Code> CodesThat(bool (engine::CodeInfo::*can)() const) {
    std::vector<engine::Code> out;
    for (const engine::CodeInfo& c : engine::AllCodes())
        if ((c.*can)()) out.push_back(c.id);
    return out;
}
inline const std::vector<engine::Code> kReadCodes = CodesThat(&engine::CodeInfo::readable);
inline const std::vector<engine::Code> kWriteCodes = CodesThat(&engine::CodeInfo::writable);

// The first input byte chooses the read: bits 0-2 the code (the readable rows of the table in
// order; 7, when there are more than eight, takes the next byte as well, which chooses among the
// eighth and later ones), bits 3-4 the unpacking, bit 5 numbering, bit 6 column clearing, bit 7
// a file built by repeating the rest until it crosses the first block boundary, when also the
// rest's first byte has its low three bits 0 (such reads are slow: one in sixteen inputs keeps
// the fuzzer's pace up); that byte then says by how much.
struct ReadChoice {
    engine::ReadCode code = engine::ReadCode::Windows;
    engine::Unpacking unpacking = engine::Unpacking::None;
    bool numerate = false;
    bool clearColumns = false;
    std::string file;
};

inline ReadChoice DecodeInput(const std::uint8_t* data, std::size_t size) {
    ReadChoice c;
    if (size == 0) return c;
    const std::uint8_t flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t pick = flags & 7;
    if (pick < 7 || kReadCodes.size() <= 8) {
        c.code = kReadCodes[pick % kReadCodes.size()];
    } else if (rest.empty()) {
        c.code = kReadCodes[7];
    } else {
        c.code = kReadCodes[7 + static_cast<std::uint8_t>(rest[0]) % (kReadCodes.size() - 7)];
        rest.remove_prefix(1);
    }
    c.unpacking = static_cast<engine::Unpacking>((flags >> 3) & 3);
    c.numerate = (flags & 0x20) != 0;
    c.clearColumns = (flags & 0x40) != 0;
    const bool straddle = (flags & 0x80) != 0;
    if (!straddle || rest.size() < 2 || (static_cast<std::uint8_t>(rest[0]) & 7) != 0) {
        c.file.assign(rest);
        return c;
    }
    // Just past the boundary up to a few blocks' worth of a short row: the boundary falls at
    // every position of the pattern as its length varies.
    const std::size_t length =
        engine::kBlockSize + 1 + static_cast<std::size_t>(static_cast<std::uint8_t>(rest[0])) * 61;
    std::string_view pattern = rest.substr(1);
    c.file.reserve(length);
    while (c.file.size() < length) c.file.append(pattern.substr(0, length - c.file.size()));
    return c;
}

inline void ApplyReadOptions(engine::ViewerState& state, const ReadChoice& c) {
    state.options.readCode = c.code;
    state.options.unpacking = c.unpacking;
    state.options.numerate = c.numerate;
    state.options.clearColumns = c.clearColumns;
}

inline bool IsUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

inline unsigned HexValue(char c) {
    return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'A' + 10);
}

// Every row: the offset in hex digits, " :  ", "XX " per byte with one more blank after every
// fourth, padding (the last row, when there is more than one), two blanks, one character per
// byte. Offsets climb by 16. By the classic rules the offset is six digits (modulo 2^24) and a
// character one byte; by the true rules the offset is six digits or more, never wrapping, and
// the characters are UTF-8. Returns the hex digits' bytes, in order, for callers that know what
// the dump must hold; `chars`, where given, receives the character of each (classic rows).
inline std::string CheckHexRows(const engine::HexRows& rows, std::string* chars = nullptr) {
    std::string dumped;
    const bool utf8 = rows.rowsAreUtf8();
    const std::int64_t count = rows.rowCount();
    std::uint64_t previousOffset = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string row = rows.row(i);
        const std::size_t n = rows.rowBytes(i);
        // Formatted only when a check fails: this runs for every row of every input.
        auto check = [&](bool ok, const char* what) {
            if (!ok)
                Fail(what, "row " + std::to_string(i) + " of " + std::to_string(count) + ": [" +
                               row + "]");
        };
        check(n >= 1 && n <= 16, "row byte count");
        check(i + 1 == count || n == 16, "only the last row may be short");
        std::size_t digits = 0;
        std::uint64_t offset = 0;
        while (digits < row.size() && IsUpperHex(row[digits]) && digits < 16)
            offset = offset * 16 + HexValue(row[digits++]);
        check(utf8 ? digits >= 6 : digits == 6, "offset digits");
        if (i > 0)
            check(offset == (utf8 ? previousOffset + 16 : (previousOffset + 16) & 0xFFFFFF),
                  "offsets climb by 16");
        check(offset % 16 == 0, "offset is a multiple of 16");
        previousOffset = offset;
        check(row.size() >= digits + 4 && row.compare(digits, 4, " :  ") == 0, "separator");
        std::size_t p = digits + 4;
        for (std::size_t k = 0; k < n; ++k) {
            check(p + 3 <= row.size(), "row cut short in its hex digits");
            check(IsUpperHex(row[p]) && IsUpperHex(row[p + 1]) && row[p + 2] == ' ', "hex group");
            dumped += static_cast<char>(HexValue(row[p]) * 16 + HexValue(row[p + 1]));
            p += 3;
            if ((k + 1) % 4 == 0) {
                check(p < row.size() && row[p] == ' ', "blank after every fourth byte");
                ++p;
            }
        }
        const std::size_t fullWidth = digits + 4 + 16 * 3 + 4;
        const bool last = i + 1 == count;
        // Where the characters begin: right after the hex digits, or after the padding. A
        // UTF-8 row's length does not tell which: the rows say it themselves.
        std::size_t hexWidth = p;
        if (utf8)
            hexWidth = rows.charsStart(i) - 2;
        else if (last && row.size() == fullWidth + 2 + n && p <= fullWidth)
            hexWidth = fullWidth;
        for (std::size_t k = p; k < hexWidth; ++k) check(row[k] == ' ', "padding is blanks");
        check(hexWidth == p || hexWidth == fullWidth, "padding to the full width");
        if (last && count > 1) check(hexWidth == fullWidth, "the last of several rows is padded");
        check(row.size() >= hexWidth + 2 && row.compare(hexWidth, 2, "  ") == 0,
              "two blanks before the characters");
        const std::string_view rowChars = std::string_view(row).substr(hexWidth + 2);
        if (!utf8) {
            check(rowChars.size() == n, "row length");
            if (n == 16) check(row.size() == 80, "a full row is 80 bytes");
            if (chars) chars->append(rowChars);
            continue;
        }
        check(IsUtf8(rowChars), "the characters are UTF-8");
        std::size_t characters = 0;
        for (char c : rowChars) characters += (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
        check(characters == n, "one character per byte");
    }
    return dumped;
}

// Everything a read leaves behind that the user can see, for comparing two reads.
struct ReadResult {
    int outcome = -1;
    std::vector<std::string> lines;
    std::vector<bool> selected;
    std::vector<std::string> hexRows;
    std::vector<std::string> help;
    std::vector<std::string> notices;
    std::array<std::int64_t, 256> counts{};
    std::int64_t maxLineLength = 0;
    std::string caption;
    std::string textHint, hexHint;
    std::string headerNotice;
    bool numberLines = false;

    bool operator==(const ReadResult&) const = default;
};

inline ReadResult Capture(const Harness& h, int outcome) {
    ReadResult r;
    r.outcome = outcome;
    for (std::int64_t i = 0; i < h.text.count(); ++i) {
        r.lines.emplace_back(h.text.line(i));
        r.selected.push_back(h.text.isSelected(i));
    }
    for (std::int64_t i = 0; i < h.hex.count(); ++i) r.hexRows.push_back(h.hex.data.row(i));
    r.help = h.help.lines;
    for (const auto& n : h.dialogs.notices)
        r.notices.push_back(std::to_string(static_cast<int>(n.kind)) + n.text);
    r.counts = h.state.ByteCounts;
    r.maxLineLength = h.state.MaxLineLength;
    r.caption = h.window.caption();
    r.textHint = h.text.hint();
    r.hexHint = h.hex.hint();
    r.headerNotice = h.state.HeaderNotice;
    r.numberLines = h.state.NumberLines;
    return r;
}

// Names the first field in which two reads differ.
inline std::string FirstDifference(const ReadResult& a, const ReadResult& b) {
    auto vec = [](const char* name, const std::vector<std::string>& x,
                  const std::vector<std::string>& y) -> std::string {
        if (x.size() != y.size())
            return std::string(name) + " count " + std::to_string(x.size()) + " vs " +
                   std::to_string(y.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i] != y[i])
                return std::string(name) + " " + std::to_string(i) + ": [" + x[i] + "] vs [" +
                       y[i] + "]";
        return {};
    };
    if (a.outcome != b.outcome)
        return "outcome " + std::to_string(a.outcome) + " vs " + std::to_string(b.outcome);
    for (auto d : {vec("line", a.lines, b.lines), vec("hex row", a.hexRows, b.hexRows),
                   vec("help", a.help, b.help), vec("notice", a.notices, b.notices)})
        if (!d.empty()) return d;
    if (a.selected != b.selected) return "selection";
    for (int k = 0; k < 256; ++k)
        if (a.counts[static_cast<std::size_t>(k)] != b.counts[static_cast<std::size_t>(k)])
            return "count of byte " + std::to_string(k);
    if (a.maxLineLength != b.maxLineLength) return "longest line";
    return "caption, hints, header notice or numbering";
}

}  // namespace fuzz
