// SearchFile: the look at a file's bytes before its read never passes over a file whose read
// holds the phrase, and spares the read of one that does not; the lines found, counted and cut
// short at the first.

#include "search_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codes.h"
#include "iconv_check.h"
#include "memory_files.h"

namespace engine {
namespace {

std::string InCode(const std::string& utf8, const char* code) {
    const std::optional<std::string> out = testing::GlibcIconv("UTF-8", code, utf8);
    EXPECT_TRUE(out) << code;
    return out.value_or("");
}

SearchSettings Settings(std::string pattern, std::optional<Code> code, bool matchCase = true,
                        bool wholeWords = false, bool yoIsYe = true) {
    SearchSettings s;
    FindSettings f;
    f.pattern = std::move(pattern);
    f.matchCase = matchCase;
    f.wholeWords = wholeWords;
    f.yoIsYe = yoIsYe;
    s.patterns.push_back(f);
    s.code = code;
    return s;
}

// The same lines in every code the look at bytes knows (UTF-16 in both orders, BESM-6's
// capitals), each searched in its own code and with the code left to the detector: a file that
// holds a match is read and gives its lines, one that holds none is not read.
TEST(SearchFile, TheLookAtBytesPassesOverOnlyFilesWithoutAMatch) {
    const std::string text =
        "Ёлка стоит во дворе.\r\nПод елкой подарки.\r\nНовый ДОМ у реки.\r\nдомовой\r\n";
    struct CodeCase {
        Code code;
        std::string bytes;
    };
    const CodeCase codes[] = {
        {Code::Koi8, InCode(text, "KOI8-R")},
        {Code::Dos, InCode(text, "CP866")},
        {Code::Windows, InCode(text, "CP1251")},
        {Code::Utf8, text},
        {Code::Iso88595, InCode(text, "ISO-8859-5")},
        {Code::Mac, InCode(text, "MAC-CYRILLIC")},
        {Code::Koi8U, InCode(text, "KOI8-U")},
        {Code::Cp1125, InCode(text, "CP1125")},
        {Code::Utf16, "\xFF\xFE" + InCode(text, "UTF-16LE")},
        {Code::Utf16, "\xFE\xFF" + InCode(text, "UTF-16BE")},
    };
    struct Case {
        const char* pattern;
        bool matchCase, wholeWords, yoIsYe;
        std::vector<std::int64_t> lines;
    };
    const Case cases[] = {
        {"елк", true, false, true, {2}},
        {"елк", false, false, true, {1, 2}},
        {"ёлк", false, false, false, {1}},
        {"дом", false, true, true, {3}},
        {"дом", false, false, true, {3, 4}},
        {"ДОМ", true, false, true, {3}},
        {"Дом", true, false, true, {}},
        {"самолет", false, false, true, {}},
        {"дворе. Под", false, false, true, {}},  // no match runs over a line end
    };
    for (const CodeCase& c : codes) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(CodeOf(c.code).name) + " " + k.pattern);
            MemoryFileSystem files;
            files.add("f", c.bytes);
            const FileSearch r =
                SearchFile(files, "f", Settings(k.pattern, c.code, k.matchCase, k.wholeWords,
                                                k.yoIsYe));
            std::vector<std::int64_t> got;
            for (const FoundLine& line : r.lines) got.push_back(line.number);
            EXPECT_EQ(got, k.lines);
            EXPECT_EQ(r.read, !k.lines.empty());
            // With every code open, bytes of another code may look like a match; a file with
            // one is never passed over.
            if (!k.lines.empty()) {
                EXPECT_TRUE(BytesMayHold(
                    Settings(k.pattern, std::nullopt, k.matchCase, k.wholeWords, k.yoIsYe),
                    {reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()}));
            }
        }
    }
}

// BESM-6 writes Russian capitals in 0x60-0x7F: its bytes are looked at too; a phrase with a
// blank, which a byte of packed blanks may give, is left to the read.
TEST(SearchFile, BesmBytes) {
    // "ДОМ" in BESM-6: Д 0x64, О 0x6F, М 0x6D.
    const std::string besm = "NOWYJ \x64\x6F\x6D\n";
    MemoryFileSystem files;
    files.add("f", besm);
    FileSearch r = SearchFile(files, "f", Settings("дом", Code::Besm6, false));
    EXPECT_EQ(r.matches, 1);
    r = SearchFile(files, "f", Settings("кот", Code::Besm6, false));
    EXPECT_FALSE(r.read);
    EXPECT_TRUE(BytesMayHold(Settings("a b", Code::Besm6), {}));
}

// A CR that ends no line is dropped from the line by the read: a word it splits is found.
TEST(SearchFile, LoneCrInsideAWord) {
    MemoryFileSystem files;
    files.add("f", InCode("до\rм\n", "CP1251"));
    const FileSearch r = SearchFile(files, "f", Settings("дом", Code::Windows));
    EXPECT_EQ(r.matches, 1);
}

// -c counts without keeping the lines, -l stops at the first; a binary file is skipped; an empty
// one and one that cannot be opened say so.
TEST(SearchFile, CountsFirstOnlyAndStatuses) {
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "дом номер " + std::to_string(i) + "\n";
    MemoryFileSystem files;
    files.add("many", InCode(many, "KOI8-R"));
    std::string binary = "дом\n";
    for (int i = 0; i < 4000; ++i) binary += static_cast<char>(i % 7 == 0 ? 0 : i % 31);
    files.add("binary", binary);
    files.add("empty", "");

    SearchSettings count = Settings("дом", std::nullopt);
    count.keepLines = false;
    FileSearch r = SearchFile(files, "many", count);
    EXPECT_EQ(r.matches, 5000);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_EQ(r.code, Code::Koi8);
    EXPECT_TRUE(r.detected);

    SearchSettings first = Settings("дом", std::nullopt);
    first.firstOnly = true;
    r = SearchFile(files, "many", first);
    EXPECT_EQ(r.matches, 1);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].number, 1);

    EXPECT_EQ(SearchFile(files, "binary", first).status, SearchStatus::NotText);
    EXPECT_EQ(SearchFile(files, "empty", first).status, SearchStatus::Empty);
    EXPECT_EQ(SearchFile(files, "missing", first).status, SearchStatus::CannotOpen);
}

}  // namespace
}  // namespace engine
