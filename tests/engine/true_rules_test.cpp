// The true rules through ReadDocument and WriteDocument: every readable code into every writable
// one against glibc iconv, ill-formed UTF-8 cut where Python's decoder cuts it, and none of the
// classic limits on lines, the text test, hex offsets, counts or line numbers.

#include <gtest/gtest.h>

#include "loss_expect.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codes.h"
#include "cp1251.h"
#include "document.h"
#include "iconv_check.h"
#include "memory_files.h"
#include "memory_session.h"

namespace engine {
namespace {

using testing::Byte;
using testing::Hex;
using testing::Iconv;
using testing::MemorySession;
using testing::W;


std::string Ucs4(std::u32string_view text) {
    std::string out;
    for (char32_t cp : text)
        for (int shift : {24, 16, 8, 0}) out += static_cast<char>(cp >> shift);
    return out;
}

std::string Utf8(std::u32string_view text) {
    std::string out;
    for (char32_t cp : text) AppendUtf8(out, cp);
    return out;
}

// glibc's conversion of one character, asked once per code and character.
const std::optional<std::string>& IconvChar(const char* to, char32_t cp) {
    static std::map<std::pair<std::string, char32_t>, std::optional<std::string>> known;
    auto [at, fresh] = known.try_emplace({to, cp});
    if (fresh) at->second = Iconv("UCS-4BE", to, Ucs4(std::u32string(1, cp)));
    return at->second;
}

// The character glibc gives a byte of a one-byte code; nullopt where it leaves the byte undefined.
std::optional<char32_t> CharOf(const char* code, int b) {
    const auto ucs4 = Iconv(code, "UCS-4BE", Byte(b));
    if (!ucs4 || ucs4->size() != 4) return std::nullopt;
    char32_t cp = 0;
    for (char c : *ucs4) cp = (cp << 8) | static_cast<std::uint8_t>(c);
    return cp;
}

// The text view's lines as UTF-8, whichever form each is held in.
std::vector<std::string> ShownLines(const MemorySession& m) {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < m.text.count(); ++i) {
        std::string line;
        AppendShown(line, m.text.lineText(i), Controls::Keep);
        out.push_back(std::move(line));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Every readable code into every writable code, against glibc.

struct Source {
    const char* name;
    Code code;
    const char* iconvName;
    bool oneByte;
    std::string start = {};  // the byte-order mark
};

struct Target {
    const char* name;
    Code code;
    const char* iconvName;  // of each character; null for the transliteration
    std::string start;      // the byte-order mark
};

// The byte-order mark a UTF-16 file starts with.
std::string MarkOf(const CodeInfo& c) {
    if (c.decoding != Decoding::Utf16) return "";
    return c.bigEndian ? "\xFE\xFF" : "\xFF\xFE";
}

// Every code of the table that glibc knows, read; UTF-16 by either byte-order mark.
std::vector<Source> Sources() {
    std::vector<Source> out;
    for (const CodeInfo& c : AllCodes()) {
        if (c.iconvName.empty()) continue;
        const bool oneByte = c.decoding == Decoding::Bytes;
        if (c.readable()) out.push_back({c.name.data(), c.id, c.iconvName.data(), oneByte, MarkOf(c)});
        else if (c.decoding == Decoding::Utf16)  // read by its mark as the little-endian row
            out.push_back({c.name.data(), c.family, c.iconvName.data(), oneByte, MarkOf(c)});
    }
    return out;
}

// Every writable code; the transliteration, which glibc does not know, by its own rules.
std::vector<Target> Targets() {
    std::vector<Target> out;
    for (const CodeInfo& c : AllCodes())
        if (c.writable())
            out.push_back({c.name.data(), c.id, c.iconvName.empty() ? nullptr : c.iconvName.data(),
                           MarkOf(c)});
    return out;
}

// The characters a UTF source carries, a line each: stray controls (few against the letters, so
// that the file stays a text), every letter of the Cyrillic block, signs the one-byte codes
// share out differently, box drawing, astral characters, a combining accent and a U+FEFF inside a
// line; then an ordinary sentence.
std::vector<std::u32string> UnicodeLines() {
    std::u32string cyrillic;
    for (char32_t cp = 0x0400; cp <= 0x045F; ++cp) cyrillic += cp;
    std::vector<std::u32string> lines = {
        U"controls:\x01\x07\x08\t\x0B\x0C\x1A\x1B\x1F.",
        cyrillic.substr(0, 48),
        cyrillic.substr(48),
        U"«» — – … № € ° ± ≤ ≥ ∞ √",
        U"─│┌┐└┘├┤┬┴┼═║╔╗",
        U"😀 𝔸 😀",
        U"ударе\u0301ние, a\uFEFFb",
    };
    for (int i = 0; i < 10; ++i)
        lines.push_back(U"Съешь же ещё этих мягких французских булок, да выпей чаю.");
    return lines;
}

struct SourceFile {
    std::string bytes;
    std::vector<std::u32string> lines;  // the characters glibc reads in it
};

// One-byte codes: every byte from 0x20 up that glibc defines, in lines of 32 bytes. Windows-1251's
// free 0x98 is left to the loss tests.
SourceFile MakeSource(const Source& source) {
    SourceFile f;
    if (!source.oneByte) {
        f.lines = UnicodeLines();
        std::u32string all;
        for (const auto& l : f.lines) all += l + U"\n";
        f.bytes = source.start + Iconv("UCS-4BE", source.iconvName, Ucs4(all)).value();
        return f;
    }
    for (int row = 0x20; row < 0x100; row += 32) {
        std::u32string line;
        for (int b = row; b < row + 32; ++b) {
            if (source.code == Code::Windows && b == 0x98) continue;
            const auto cp = CharOf(source.iconvName, b);
            if (!cp) continue;
            f.bytes += static_cast<char>(b);
            line += *cp;
        }
        f.bytes += '\n';
        f.lines.push_back(line);
    }
    return f;
}

// A character the target lacks: a look-alike, counted as replaced, or "?" as no equivalent.
void PutInstead(char32_t cp, std::int64_t line, std::int64_t column, std::string& out,
                LossReport& losses) {
    const std::string_view standIn = StandIn(cp);
    losses.note(standIn == "?" ? LossKind::NoEquivalent : LossKind::Replaced, line, column, cp);
    out += standIn;
}

// The transliteration, which glibc does not know: ASCII as it is, the Russian letters spelt out
// as they always were, Ё and ё as E and e (counted), everything else instead.
void PutLatin(char32_t cp, std::int64_t line, std::int64_t column, std::string& out,
              LossReport& losses) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp >= 0x0410 && cp <= 0x044F) {
        const WriteBytes w = WinToLatin(static_cast<std::uint8_t>(cp - 0x0410 + 0xC0));
        out.append(reinterpret_cast<const char*>(w.bytes.data()), w.count);
    } else if (cp == U'Ё' || cp == U'ё') {
        losses.note(LossKind::Simplified, line, column, cp);
        out += cp == U'Ё' ? "E" : "e";
    } else {
        PutInstead(cp, line, column, out, losses);
    }
}

void PrintTo(const Source& s, std::ostream* os) {
    *os << s.name;
}
void PrintTo(const Target& t, std::ostream* os) {
    *os << t.name;
}

using Pair = std::pair<Source, Target>;

class EveryCodeIntoEveryCode : public ::testing::TestWithParam<Pair> {};

TEST_P(EveryCodeIntoEveryCode, AsIconvElseAStandInThatIsCounted) {
    const auto& [source, target] = GetParam();
    const SourceFile file = MakeSource(source);

    std::vector<std::string> want;
    LossReport wantLosses;
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        const auto line = static_cast<std::int64_t>(i) + 1;
        std::string out;
        for (std::size_t k = 0; k < file.lines[i].size(); ++k) {
            const char32_t cp = file.lines[i][k];
            const auto column = static_cast<std::int64_t>(k) + 1;
            if (!target.iconvName) {
                PutLatin(cp, line, column, out, wantLosses);
            } else if (cp < 0x100 && CodeOf(target.code).trueRead &&
                       CodeOf(target.code).trueRead->undefined[cp]) {
                // A Windows code's free byte (Windows-1251's 0x98) holds its own code point;
                // glibc leaves it free
                out += static_cast<char>(cp);
            } else if (const auto& bytes = IconvChar(target.iconvName, cp)) {
                out += *bytes;
            } else {
                PutInstead(cp, line, column, out, wantLosses);
            }
        }
        want.push_back(out);
    }
    const std::string lineEnd =
        target.iconvName ? Iconv("UCS-4BE", target.iconvName, Ucs4(U"\n")).value() : "\n";

    for (bool fastPath : {true, false}) {
        SCOPED_TRACE(fastPath ? "fast path" : "general loop");
        MemoryFileSystem files;
        files.add("in", file.bytes);
        MemorySession m(files);
        const ReadResult read = ReadDocument(
            m.s, {.path = "in", .code = source.code, .rules = Rules::True, .fastPath = fastPath});
        ASSERT_EQ(read.status, ReadStatus::Completed);
        EXPECT_TRUE(read.losses.empty());
        const WriteResult written = WriteDocument(
            m.s,
            {.path = "out", .code = target.code, .lineEnds = LineEnds::Unix, .rules = Rules::True});
        ASSERT_EQ(written.status, WriteStatus::Written);
        ExpectSameLosses(written.losses, wantLosses);

        // Line by line, so that a difference names its line and its bytes.
        std::string_view out = *files.find("out");
        ASSERT_TRUE(out.starts_with(target.start)) << Hex(out.substr(0, 4));
        out.remove_prefix(target.start.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + Utf8(file.lines[i]));
            const std::string wantLine = want[i] + lineEnd;
            ASSERT_GE(out.size(), wantLine.size()) << "the output ends early";
            EXPECT_EQ(Hex(out.substr(0, wantLine.size())), Hex(wantLine));
            out.remove_prefix(wantLine.size());
        }
        EXPECT_EQ(Hex(out), "") << "more than the lines";
    }
}

std::vector<Pair> AllPairs() {
    std::vector<Pair> out;
    for (const auto& s : Sources())
        for (const auto& t : Targets()) out.emplace_back(s, t);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Iconv, EveryCodeIntoEveryCode, ::testing::ValuesIn(AllPairs()),
                         [](const auto& info) {
                             return std::string(info.param.first.name) + "_to_" +
                                    info.param.second.name;
                         });

// ---------------------------------------------------------------------------------------------
// Ill-formed UTF-8: one U+FFFD for each maximal subpart, as Unicode recommends. The expected
// texts are Python's, made with
//   python3 -c 'import sys; print(repr(bytes.fromhex(sys.argv[1]).decode("utf-8", "replace")))' HEX

struct IllFormedCase {
    const char* hex;
    const char* decoded;  // Python's text
    std::int64_t replaced;
};

// clang-format off
const IllFormedCase kIllFormed[] = {
    // Continuation bytes alone.
    {"80", "\uFFFD", 1},
    {"61 80 BF 62", "a\uFFFD\uFFFDb", 2},
    // Sequences cut short: by a line end, by an ASCII byte, by the end of the file.
    {"C3 0A 61", "\uFFFD\na", 1},
    {"C3 41", "\uFFFDA", 1},
    {"E2 82 0A 61", "\uFFFD\na", 1},
    {"E2 82 41", "\uFFFDA", 1},
    {"E2 82 0D 0A", "\uFFFD\r\n", 1},
    {"F0 9F 98", "\uFFFD", 1},
    {"F0 9F 98 41", "\uFFFDA", 1},
    {"F0 9F 98 0A", "\uFFFD\n", 1},
    // Overlong forms: every byte on its own.
    {"C0 80", "\uFFFD\uFFFD", 2},
    {"C1 BF", "\uFFFD\uFFFD", 2},
    {"E0 80 80", "\uFFFD\uFFFD\uFFFD", 3},
    {"E0 9F BF", "\uFFFD\uFFFD\uFFFD", 3},
    {"F0 80 80 80", "\uFFFD\uFFFD\uFFFD\uFFFD", 4},
    {"F0 8F BF BF", "\uFFFD\uFFFD\uFFFD\uFFFD", 4},
    // Surrogates, and the last character before them.
    {"ED A0 80", "\uFFFD\uFFFD\uFFFD", 3},
    {"ED BF BF", "\uFFFD\uFFFD\uFFFD", 3},
    {"ED 9F BF", "\uD7FF", 0},
    // Past U+10FFFF, and U+10FFFF itself.
    {"F4 90 80 80", "\uFFFD\uFFFD\uFFFD\uFFFD", 4},
    {"F4 8F BF BF", "\U0010FFFF", 0},
    {"F5 80 80 80", "\uFFFD\uFFFD\uFFFD\uFFFD", 4},
    {"F8 88 80 80 80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 5},
    {"FC 84 80 80 80 80", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", 6},
    {"FE FF", "\uFFFD\uFFFD", 2},
    // Mixed runs (the first is the Unicode standard's own example).
    {"61 F1 80 80 E1 80 C2 62 80 63 80 BF 64", "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd", 6},
    {"E2 28 A1", "\uFFFD(\uFFFD", 2},
    {"F0 90 80 F0 9F 98 80", "\uFFFD\U0001F600", 1},
    {"C2 C2 A9", "\uFFFD\u00A9", 1},
};
// clang-format on

std::string FromHex(std::string_view hex) {
    std::string out;
    for (std::size_t k = 0; k + 1 < hex.size(); k += 3)
        out += static_cast<char>(std::stoi(std::string(hex.substr(k, 2)), nullptr, 16));
    return out;
}

// Python's text as the view's lines: split at LF, a CR before it is part of the line end.
std::vector<std::string> AsLines(std::string text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string line = text.substr(start, nl - start);
        if (line.ends_with('\r')) line.pop_back();
        lines.push_back(line);
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string QuotedPrintable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) out += "=" + Hex(std::string(1, c));
    return out;
}

TEST(TrueRules, IllFormedUtf8IsOneReplacementPerMaximalSubpart) {
    struct Way {
        const char* name;
        bool fastPath;
        Unpacking unpacking;
    };
    const Way ways[] = {{"fast path", true, Unpacking::None},
                        {"general loop", false, Unpacking::None},
                        {"quoted-printable", true, Unpacking::QuotedPrintable}};
    for (const auto& c : kIllFormed) {
        // At the start of the file, and after characters held as Windows-1251 bytes until then.
        for (std::string prefix : {"", "Ж "}) {
            const std::string input = prefix + FromHex(c.hex);
            const std::vector<std::string> want = AsLines(prefix + c.decoded);
            for (const auto& way : ways) {
                SCOPED_TRACE(std::string(c.hex) + (prefix.empty() ? "" : " after a letter") + ", " +
                             way.name);
                MemoryFileSystem files;
                files.add("in", way.unpacking == Unpacking::None ? input : QuotedPrintable(input));
                MemorySession m(files);
                const ReadResult r = ReadDocument(m.s, {.path = "in",
                                                        .code = Code::Utf8,
                                                        .unpacking = way.unpacking,
                                                        .rules = Rules::True,
                                                        .fastPath = way.fastPath});
                EXPECT_EQ(r.status, ReadStatus::Completed);
                EXPECT_EQ(ShownLines(m), want);
                EXPECT_EQ(r.losses.count(LossKind::IllFormed), c.replaced);
                EXPECT_EQ(r.losses.total(), c.replaced);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// UTF-16 by the same rule: a surrogate without its partner is one U+FFFD for its two bytes, and
// the bytes the file ends in the middle of are one more; the report names each piece by its own
// bytes. The texts and pieces are Python's, its error handler noting each piece:
//   python3 -c 'import codecs,sys; p=[]; codecs.register_error("r", lambda e: (p.append(
//     e.object[e.start:e.end]), ("\ufffd", e.end))[1]); print(repr(bytes.fromhex(sys.argv[1])
//     .decode(sys.argv[2], "r")), [x.hex(" ") for x in p])' HEX utf-16-le
// The first rows are chosen, the others random units of letters, blanks, line ends and
// surrogates, some with an odd byte at the end.

struct Utf16Case {
    const char* hex;  // after the byte-order mark
    bool bigEndian;
    const char* decoded;  // Python's text
    const char* pieces;   // the ill-formed pieces in order, "|" between them
};

// clang-format off
const Utf16Case kIllFormedUtf16[] = {
    {"61 00 00 DC 62 00 0A 00", false, "a\uFFFDb\n", "00 DC"},
    {"3D D8 61 00", false, "\uFFFDa", "3D D8"},
    {"61 00 3D D8", false, "a\uFFFD", "3D D8"},
    {"3D D8 3D D8 00 DE", false, "\uFFFD\U0001F600", "3D D8"},
    {"00 DC 00 DC", false, "\uFFFD\uFFFD", "00 DC|00 DC"},
    {"DC 00 00 61", true, "\uFFFDa", "DC 00"},
    {"D8 3D 00", true, "\uFFFD", "D8 3D 00"},
    {"61 00 62", false, "a\uFFFD", "62"},
    {"D8 3D DE 00", true, "\U0001F600", ""},
    {"00 0A 00 20 00 61 04 45 00 0A 00 0A 00 20 DF 87 04 10", true, "\n a\u0445\n\n \uFFFD\u0410", "DF 87"},
    {"DC 17 00 20", true, "\uFFFD ", "DC 17"},
    {"DA C8 DB 02 00 20 00 0A 00 20 00 61 00 20", true, "\uFFFD\uFFFD \n a ", "DA C8|DB 02"},
    {"A8 DB 37 04 61 00 20 00 E8 DA", false, "\uFFFD\u0437a \uFFFD", "A8 DB|E8 DA"},
    {"DC EE DF ED DE 11 DF D5 00 0A 00 0A 00 61 00 0A 04 20", true, "\uFFFD\uFFFD\uFFFD\uFFFD\n\na\n\u0420", "DC EE|DF ED|DE 11|DF D5"},
    {"20 00 61 00 20 00 0A 00 C2 DF 4D 04 1F 04 20 00 20 00", false, " a \n\uFFFD\u044D\u041F  ", "C2 DF"},
    {"DB 37 00 20 DB D4 DF 76 04 35 D8 12 00 61 04 4A 00 0A", true, "\uFFFD \U00105376\u0435\uFFFDa\u044A\n", "DB 37|D8 12"},
    {"DB E2 DF FA DC 44 DA 88", true, "\U00108BFA\uFFFD\uFFFD", "DC 44|DA 88"},
    {"20 00 20 00 0A 00 9F DB 46 04 20 00 83 DC 20 00 FF", false, "  \n\uFFFD\u0446 \uFFFD \uFFFD", "9F DB|83 DC|FF"},
    {"00 20 DD 2B DC 1C 00 61 2A", true, " \uFFFD\uFFFDa\uFFFD", "DD 2B|DC 1C|2A"},
    {"10 04 EF DB 20 00 20 00 2C 04 0C DD", false, "\u0410\uFFFD  \u042C\uFFFD", "EF DB|0C DD"},
    {"AC D8 47 DD 37 04 0A 00 1F DF 29 04 1C DC 61 00 96 DC B1", false, "\U0003B147\u0437\n\uFFFD\u0429\uFFFDa\uFFFD\uFFFD", "1F DF|1C DC|96 DC|B1"},
    {"DE 9B 00 61 DF BB 00 0A 00 0A", true, "\uFFFDa\uFFFD\n\n", "DE 9B|DF BB"},
    {"04 47 00 0A DB AB 00 0A 04 18 00 0A DC 45 04 26 00 61", true, "\u0447\n\uFFFD\n\u0418\n\uFFFD\u0426a", "DB AB|DC 45"},
    {"82 DD", false, "\uFFFD", "82 DD"},
    {"27 04 2E DE 50 DF", false, "\u0427\uFFFD\uFFFD", "2E DE|50 DF"},
    {"D9 65 DB B6 DF 53 5A", true, "\uFFFD\U000FDB53\uFFFD", "D9 65|5A"},
};
// clang-format on

std::vector<std::string> Pieces(std::string_view list) {
    std::vector<std::string> out;
    for (std::size_t from = 0; from < list.size();) {
        const std::size_t bar = std::min(list.find('|', from), list.size());
        out.emplace_back(list.substr(from, bar - from));
        from = bar + 1;
    }
    return out;
}

std::string PieceHex(char32_t piece) {
    std::string out;
    char hex[4];
    for (std::size_t k = 0; k < IllFormedLength(piece); ++k) {
        std::snprintf(hex, sizeof hex, "%02X", IllFormedByte(piece, k));
        out += (k > 0 ? " " : "") + std::string(hex);
    }
    return out;
}

TEST(TrueRules, IllFormedUtf16IsOneReplacementPerMaximalSubpart) {
    for (const auto& c : kIllFormedUtf16) {
        SCOPED_TRACE(std::string(c.hex) + (c.bigEndian ? ", big-endian" : ", little-endian"));
        MemoryFileSystem files;
        files.add("in", std::string(c.bigEndian ? "\xFE\xFF" : "\xFF\xFE") + FromHex(c.hex));
        MemorySession m(files);
        const ReadResult r =
            ReadDocument(m.s, {.path = "in", .code = Code::Utf16, .rules = Rules::True});
        EXPECT_EQ(r.status, ReadStatus::Completed);
        EXPECT_EQ(ShownLines(m), AsLines(c.decoded));
        const std::vector<std::string> pieces = Pieces(c.pieces);
        EXPECT_EQ(r.losses.count(LossKind::IllFormed), static_cast<std::int64_t>(pieces.size()));
        EXPECT_EQ(r.losses.total(), r.losses.count(LossKind::IllFormed));
        std::vector<std::string> named;
        for (const LossPlace& p : r.losses.first) named.push_back(PieceHex(p.character));
        EXPECT_EQ(named, std::vector<std::string>(
                             pieces.begin(),
                             pieces.begin() + std::min(pieces.size(), LossReport::kPlacesKept)));
    }
}

// ---------------------------------------------------------------------------------------------
// None of the classic limits (their classic side is tested where each is made).

struct TrueRead {
    ReadResult result;
    std::unique_ptr<MemoryFileSystem> files = std::make_unique<MemoryFileSystem>();
    std::unique_ptr<MemorySession> m;
};

TrueRead ReadTrue(std::string bytes, ReadSettings settings) {
    TrueRead r;
    r.files->add("in", std::move(bytes));
    r.m = std::make_unique<MemorySession>(*r.files);
    settings.path = "in";
    settings.rules = Rules::True;
    r.result = ReadDocument(r.m->s, settings);
    return r;
}

// The report line that starts with `label`, or "" when there is none.
std::string ReportLine(const MemorySession& m, std::string_view label) {
    for (const auto& line : m.report())
        if (line.starts_with(label)) return line;
    return {};
}

std::string Times(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t k = 0; k < n; ++k) out += piece;
    return out;
}

// A long line stays one line, in either form, and its length is counted in characters. A file
// without a single line end is a text when its characters are. An empty line, first in a file,
// has no bytes behind it at all.
TEST(TrueRules, LinesOfAnyLength) {
    const std::string html =
        Times("<p class=\"x\">\xCF\xF0\xE8\xE2\xE5\xF2, <b>\xEC\xE8\xF0</b>!</p> ", 160);
    ASSERT_GT(html.size(), 5000u);
    struct Case {
        const char* what;
        Code code;
        std::string input;
        std::vector<std::string> lines;  // UTF-8
        std::int64_t longest;            // in characters
    };
    const Case cases[] = {
        {"600 bytes", Code::Windows, std::string(600, 'x') + "\n", {std::string(600, 'x')}, 600},
        {"100,000 Windows-1251 letters",
         Code::Windows,
         std::string(100000, '\xE6') + "\n",
         {Times("ж", 100000)},
         100000},
        {"100,000 characters that Windows-1251 lacks in part",
         Code::Utf8,
         Times("ж∞", 50000) + "\n",
         {Times("ж∞", 50000)},
         100000},
        {"a 5 KB page of HTML without a line end",
         Code::Windows,
         html,
         {Cp1251ToUtf8(html)},
         static_cast<std::int64_t>(html.size())},
        {"empty lines first", Code::Utf8, "\n\nab\n", {"", "", "ab"}, 2},
    };
    for (const auto& c : cases) {
        for (bool fastPath : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (fastPath ? "" : ", general loop"));
            TrueRead r = ReadTrue(c.input, {.path = "in", .code = c.code, .fastPath = fastPath});
            EXPECT_EQ(r.result.status, ReadStatus::Completed);
            EXPECT_TRUE(r.m->dialogs.notices.empty());
            const std::vector<std::string> lines = ShownLines(*r.m);
            ASSERT_EQ(lines.size(), c.lines.size());
            for (std::size_t i = 0; i < lines.size(); ++i)
                EXPECT_TRUE(lines[i] == c.lines[i])
                    << "line " << i << ": " << lines[i].size() << " bytes";
            EXPECT_EQ(ReportLine(*r.m, W("Макс.длина строки : "_w)),
                      W("Макс.длина строки : "_w) + std::to_string(c.longest));
        }
    }
}

// A file of 17 MiB: every row of the hex view is there, with 8 hex digits from the first.
TEST(TrueRules, HexOffsetsPast16MiB) {
    constexpr std::size_t kSize = 17u << 20;
    const std::string text = Times(std::string(63, 'a') + "\n", kSize / 64);
    TrueRead r = ReadTrue(text, {});
    ASSERT_EQ(r.result.status, ReadStatus::Completed);
    const HexRows& rows = r.m->hex.data;
    ASSERT_EQ(rows.rowCount(), static_cast<std::int64_t>(kSize / 16));
    const std::pair<std::size_t, const char*> offsets[] = {{0, "00000000 :  61 61"},
                                                           {0xFFFFF0, "00FFFFF0 :  61 61"},
                                                           {0x1000000, "01000000 :  61 61"},
                                                           {kSize - 16, "010FFFF0 :  61 61"}};
    for (const auto& [position, start] : offsets)
        EXPECT_EQ(rows.row(static_cast<std::int64_t>(position / 16)).substr(0, 17), start);
}

TEST(TrueRules, StatisticsCountPast9999) {
    TrueRead r = ReadTrue(std::string(12345, 'J') + "\n", {});
    ASSERT_EQ(r.result.status, ReadStatus::Completed);
    const std::string row = ReportLine(*r.m, "H 48 : ");
    EXPECT_NE(row.find("J 4A : 12345"), std::string::npos) << row;
}

// The numbering widens past 999999 instead of starting again at 000000.
TEST(TrueRules, LineNumbersPast999999) {
    TrueRead r = ReadTrue(std::string(1000001, '\n'), {.path = "in", .numerate = true});
    ASSERT_EQ(r.result.status, ReadStatus::Completed);
    const MemoryTextView& text = r.m->text;
    ASSERT_EQ(text.count(), 1000001);
    EXPECT_EQ(text.line(0), "000001 : ");
    EXPECT_EQ(text.line(999998), "999999 : ");
    EXPECT_EQ(text.line(999999), "1000000 : ");
    EXPECT_EQ(text.line(1000000), "1000001 : ");
}

}  // namespace
}  // namespace engine
