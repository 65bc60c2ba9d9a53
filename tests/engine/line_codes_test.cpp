// Mixed codes by line: the runs the detector finds, and the read that takes each run's code.

#include "line_codes.h"

#include <gtest/gtest.h>

#include <random>

#include <string>
#include <vector>

#include "codes.h"
#include "document.h"
#include "iconv_check.h"
#include "line_codes_line.h"
#include "line_codes_text.h"
#include "memory_files.h"
#include "memory_session.h"

namespace engine {
namespace {

using testing::Iconv;
using testing::MemorySession;

// Lines of Russian prose, in UTF-8; blocks of the tests cycle through them.
const char* const kProse[] = {
    "Съешь же ещё этих мягких французских булок, да выпей чаю.",
    "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.",
    "В чащах юга жил бы цитрус? Да, но фальшивый экземпляр!",
    "Эх, чужак, общий съём цен шляп (юфть) - вдрызг!",
    "Программа показывает текст файла в том коде, в котором он записан.",
    "Каждая строка читается в коде, который лучше всего подходит к ней и её соседям.",
    "Команда выводит строки текста на экран и сообщает, что не удалось перенести.",
};

std::string Encode(const std::string& utf8, Code code) {
    if (code == Code::Utf8) return utf8;
    return Iconv("UTF-8", std::string(CodeOf(code).iconvName).c_str(), utf8).value();
}

// `count` lines of prose, from line `from` of the list on, each ended by LF, in `code`.
std::string Block(Code code, int count, int from = 0) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += Encode(kProse[(from + i) % std::size(kProse)], code) + "\n";
    return text;
}

// Base64, 76 characters a line.
std::string Base64(const std::string& bytes) {
    static const char* const digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? digits[(v >> (18 - 6 * k)) & 63] : '=';
        if (out.size() % 77 == 76) out += '\n';
    }
    return out + "\n";
}

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

struct RunsCase {
    const char* what;
    std::string text;
    std::vector<CodeRun> runs;
};

TEST(LineCodes, RunsEndAtTheBlocksBoundaries) {
    const RunsCase cases[] = {
        {"two blocks", Block(Code::Koi8, 12) + Block(Code::Windows, 9, 3),
         {{1, 12, Code::Koi8}, {13, 21, Code::Windows}}},
        {"three blocks", Block(Code::Windows, 5) + Block(Code::Utf8, 7, 2) + Block(Code::Dos, 6, 4),
         {{1, 5, Code::Windows}, {6, 12, Code::Utf8}, {13, 18, Code::Dos}}},
        {"ISO and Mac", Block(Code::Iso88595, 8) + Block(Code::Mac, 8, 1),
         {{1, 8, Code::Iso88595}, {9, 16, Code::Mac}}},
        // ASCII says nothing: it stays with the run before, leading ASCII with the first run.
        {"lines without a byte above 0x7F",
         "Header\n\n" + Block(Code::Koi8, 6) + "--\n\nversion 2.1\n" + Block(Code::Windows, 6, 2) + "\n",
         {{1, 11, Code::Koi8}, {12, 18, Code::Windows}}},
        {"one UTF-8 line among KOI-8 lines",
         Block(Code::Koi8, 6) + Block(Code::Utf8, 1, 5) + Block(Code::Koi8, 6, 2),
         {{1, 6, Code::Koi8}, {7, 7, Code::Utf8}, {8, 13, Code::Koi8}}},
        {"no LF after the last line", Block(Code::Dos, 4) + Block(Code::Koi8, 4) + Encode("конец", Code::Koi8),
         {{1, 4, Code::Dos}, {5, 9, Code::Koi8}}},
        {"CR LF line ends", CrLf(Block(Code::Windows, 5) + Block(Code::Koi8, 5)),
         {{1, 5, Code::Windows}, {6, 10, Code::Koi8}}},
    };
    for (const RunsCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DetectLineCodes(Bytes(c.text)).runs, c.runs);
    }
}

// A file in one code makes one run, in the code the detector gives the whole file; the read
// then takes the way of --from auto.
TEST(LineCodes, TextInOneCodeIsOneRunOfTheDetectorsCode) {
    for (Code code : {Code::Windows, Code::Dos, Code::Koi8, Code::Utf8, Code::Iso88595, Code::Mac,
                      Code::Koi8U}) {
        SCOPED_TRACE(CodeOf(code).name);
        std::string text = Block(code, 30);
        if (code == Code::Koi8U) text += Encode("Її єдність і ґанок.\n", code);
        const LineCodes found = DetectLineCodes(Bytes(text));
        ASSERT_EQ(found.runs.size(), 1u);
        EXPECT_EQ(found.runs[0], (CodeRun{1, code == Code::Koi8U ? 31 : 30, code}));
        EXPECT_EQ(found.runs[0].code, DetectCode(Bytes(text)).readCode());
    }
}

// Lines of a letter or a word in one code say too little to change the code: the file is read
// as --from auto reads it.
TEST(LineCodes, ShortLinesInOneCodeMakeNoRuns) {
    const std::string letters = "абвгдежзийклмнопрстуфхцчшщыьэюя";
    for (Code code : {Code::Koi8, Code::Windows, Code::Dos, Code::Mac}) {
        for (bool words : {false, true}) {
            SCOPED_TRACE(std::string(CodeOf(code).name) + (words ? " words" : " letters"));
            std::string text;
            std::minstd_rand random(7);
            for (int i = 0; i < 300; ++i) {
                const std::size_t at = 2 * (random() % 31);  // a letter is two bytes of UTF-8
                text += words ? std::string("да") + letters.substr(at, 2) + "\n"
                              : letters.substr(at, 2) + "\n";
            }
            const LineCodes found = DetectLineCodes(Bytes(Encode(text, code)));
            EXPECT_FALSE(found.mixed()) << LineCodesLine(found);
        }
    }
}

TEST(LineCodes, NothingToTellByGivesNoRuns) {
    for (const char* text : {"", "plain ASCII\nand more\n", "\n\n\n"})
        EXPECT_TRUE(DetectLineCodes(Bytes(text)).runs.empty()) << text;
}

// A line may come in pieces, cut anywhere: the runs are the same.
TEST(LineCodes, PiecesGiveTheSameRuns) {
    const std::string text = Block(Code::Koi8, 6) + Block(Code::Utf8, 5, 1) + Block(Code::Mac, 6);
    const LineCodes whole = DetectLineCodes(Bytes(text));
    ASSERT_EQ(whole.runs.size(), 3u);
    for (std::size_t piece : {1u, 3u, 17u, 255u, 256u, 257u}) {
        LineCodeScanner scanner;
        for (std::size_t at = 0; at < text.size(); at += piece)
            scanner.feed(std::span(reinterpret_cast<const std::uint8_t*>(text.data()) + at,
                                   std::min(piece, text.size() - at)));
        EXPECT_EQ(scanner.finish().runs, whole.runs) << piece;
    }
}

TEST(LineCodes, Reports) {
    const LineCodes found{{{1, 40, Code::Koi8}, {41, 41, Code::Utf8}, {42, 97, Code::Windows}}};
    EXPECT_EQ(LineCodesLine(found), "lines 1-40: koi; 41: utf8; 42-97: win");
    EXPECT_EQ(LineCodesMessage(found), "Строки 1–40: Koi-8; 41: UTF-8; 42–97: Windows"_w);
    LineCodes many;
    for (int i = 0; i < 20; ++i) many.runs.push_back({i + 1, i + 1, i % 2 ? Code::Dos : Code::Koi8});
    EXPECT_TRUE(LineCodesLine(many).ends_with("; 12: dos; ...; runs in all: 20"));
}

// The read takes each run's code at its first line, by both rule sets and through the
// unpacking: its lines and losses are those of each block read alone in its code, the places
// of the losses counted in the whole text.
TEST(LineCodes, ReadTakesEachRunsCode) {
    struct Part {
        Code code;
        std::string bytes;
    };
    const Part parts[] = {{Code::Koi8, Block(Code::Koi8, 3)},
                          {Code::Utf8, Block(Code::Utf8, 2, 3)},
                          {Code::Dos, Encode("Рамка │ и ещё строка.\n", Code::Dos)}};
    const std::vector<CodeRun> runs = {{1, 3, Code::Koi8}, {4, 5, Code::Utf8}, {6, 6, Code::Dos}};
    auto read = [](MemoryFileSystem& files, ReadSettings settings, const std::string& bytes) {
        files.add(settings.path, settings.unpacking == Unpacking::None
                                     ? bytes
                                     : "Content-Transfer-Encoding: base64\r\n\r\n" + Base64(bytes));
        MemorySession m(files);
        const ReadResult r = ReadDocument(m.s, settings);
        EXPECT_EQ(r.status, ReadStatus::Completed);
        std::vector<std::string> lines = m.lines();
        if (settings.unpacking != Unpacking::None) lines.erase(lines.begin(), lines.begin() + 2);
        return std::pair(lines, r.losses);
    };
    for (Rules rules : {Rules::Classic, Rules::True})
        for (Unpacking unpacking : {Unpacking::None, Unpacking::Base64}) {
            SCOPED_TRACE(std::string(rules == Rules::True ? "true" : "classic") +
                         (unpacking == Unpacking::None ? "" : ", base64"));
            const std::int64_t header = unpacking == Unpacking::None ? 0 : 2;
            MemoryFileSystem files;
            ReadSettings settings;
            settings.path = "part.txt";
            settings.rules = rules;
            settings.unpacking = unpacking;
            std::vector<std::string> expected;
            std::int64_t lost = 0;
            std::vector<LossPlace> places;
            std::string content;
            for (const Part& part : parts) {
                settings.code = part.code;
                auto [lines, losses] = read(files, settings, part.bytes);
                for (LossPlace p : losses.first) {
                    p.line += static_cast<std::int64_t>(expected.size());  // past its own header
                    places.push_back(p);
                }
                lost += losses.total();
                expected.insert(expected.end(), lines.begin(), lines.end());
                content += part.bytes;
            }

            settings.path = "mixed.txt";
            settings.code = Code::Windows;
            read(files, settings, content);  // puts the file
            const std::optional<LineCodes> found = DetectFileLineCodes(files, "mixed.txt", unpacking);
            ASSERT_TRUE(found);
            std::vector<CodeRun> shifted = runs;
            for (CodeRun& r : shifted) r.firstLine += header, r.lastLine += header;
            shifted.front().firstLine = 1;
            EXPECT_EQ(found->runs, shifted);

            settings.lineCodes = found->runs;
            auto [lines, losses] = read(files, settings, content);
            EXPECT_EQ(lines, expected);
            EXPECT_EQ(losses.total(), lost);
            EXPECT_EQ(losses.first, places);
            if (rules == Rules::Classic) {
                EXPECT_GT(lost, 0);  // the box drawing of DOS at least
            }
        }
}

}  // namespace
}  // namespace engine
