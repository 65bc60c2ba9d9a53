// The letter reader on GMime. Golden files: tests/data/mail/<case>.eml (or .mbox), made by
// make_letters.py with Python's email package, must give <case>.view.txt: the lines as the classic
// rules hold them, printed in UTF-8, read with Windows-1251 checked in the menu.

#include "mail_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "code_pages.h"
#include "codes.h"
#include "cp1251.h"
#include "letter_text.h"
#include "utf_decoders.h"

namespace mail {
namespace {

using engine::Code;
using engine::LossKind;
using engine::operator""_w;

// The build must define MAIL_DATA_DIR as a string or path. Letters() lists this folder to make the
// golden table, and other tests open single letters in it by name.
const std::filesystem::path kData = MAIL_DATA_DIR;

// Binary mode keeps every byte, CR LF pairs included, so letters reach the reader as they are
// stored. A file that cannot be opened gives an empty string and no error, so a caller that must
// tell the two apart checks for the file first.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// line is an index into Recorded::lines, and offset counts bytes in that line's Windows-1251 form,
// not in its UTF-8 form. The defaulted comparison covers all four fields, and the tests fill them
// by position, so their order matters.
struct Lost {
    std::size_t line, offset;
    char32_t character;
    LossKind kind;
    friend bool operator==(const Lost&, const Lost&) = default;
};

// A line fails if the decoder gives up bytes it had taken, if it calls a byte Bad, or if finish()
// still reports something after the last byte, as for a line cut inside a character. An empty line
// passes, which the blank line after the headers needs.
bool IsUtf8(std::string_view s) {
    engine::Utf8Decoder d;
    for (char c : s) {
        const engine::DecodeStep step = d.feed(static_cast<std::uint8_t>(c));
        if (step.abandoned > 0 || step.kind == engine::DecodeStep::Bad) return false;
    }
    return d.finish() == 0;
}

// Receives what the reader delivers and keeps each line twice. utf8Lines and lines grow together
// in add(), so one index names the same line in both, while lost and relabels refer to positions
// in lines.
struct Recorded : engine::LetterLines {
    // As the reader gives them.
    std::vector<std::string> utf8Lines;
    // As the classic rules hold them: Windows-1251, with what the reader and that step lost.
    std::vector<std::string> lines;
    std::vector<Lost> lost;
    // Checks at each call what the reader owes its receiver, then records the line. The checks are
    // EXPECTs, so a bad line is reported and recording goes on, and every test that reads a letter
    // makes them too.
    void add(std::string_view line, std::span<const engine::LostCharacter> l) override {
        EXPECT_TRUE(IsUtf8(line)) << line;
        // Offsets must lie inside the line and rise strictly, so no two losses share a byte. The
        // test for k == 0 comes first because the first loss has no neighbour to be compared with.
        for (std::size_t k = 0; k < l.size(); ++k)
            EXPECT_TRUE(l[k].offset < line.size() && (k == 0 || l[k - 1].offset < l[k].offset))
                << "line " << lines.size() << ", loss " << k;
        utf8Lines.emplace_back(line);
        std::string windows;
        std::vector<engine::LostCharacter> windowsLost;
        // The step takes the reader's losses along and returns them with its own, at offsets in
        // the new line. In "Темп ≤ 5" the sign is at byte 9 of the UTF-8 line and at byte 5 in
        // Windows-1251. Tests compare this second list, so it shows both kinds of loss.
        engine::LetterLineToWindows(line, l, windows, windowsLost);
        for (const auto& x : windowsLost)
            lost.push_back({lines.size(), x.offset, x.character, x.kind});
        // The line is added after its losses are noted: until this push lines.size() is the index
        // of the line in hand, and afterwards it would be one too high.
        lines.push_back(std::move(windows));
    }
    void progress(std::int64_t) override {}
    // "label>code@line" for each part read in another code than its label.
    std::vector<std::string> relabels;
    // The number after "@" is how many lines had come before the call. "windows-1251>koi@2"
    // therefore says that the reader told of the change after the From line and the blank line,
    // and before the first line of the text.
    void relabelled(std::string_view label, Code read) override {
        relabels.push_back(std::string(label) + ">" + std::string(engine::CodeOf(read).name) + "@" +
                           std::to_string(lines.size()));
    }
    // The lines as perekod-cli prints them.
    std::string utf8() const {
        std::string out;
        // Each line gets a line end, the last one too, so a golden file of a letter with lines
        // must end in a newline to compare equal.
        for (const auto& line : lines) out += engine::Cp1251ToUtf8(line) + "\n";
        return out;
    }
};

struct Read {
    bool isMail;
    Recorded out;
};

// The defaults are the settings of the golden files: Windows-1251 for parts without a charset, and
// labels checked against the text. With trustCharset the label stands even if the text speaks
// against it. Each call uses a new reader and a new Recorded, so nothing passes from one letter to
// the next.
Read ReadLetter(std::string file, Code withoutCharset = Code::Windows, bool trustCharset = false) {
    Read r;
    r.isMail = MailReader().read(std::move(file), {withoutCharset, trustCharset}, r.out);
    return r;
}

// Gives bare file names, which the golden test joins to kData again. Files with other extensions,
// the .view.txt files among them, are passed over, and a folder without letters gives an empty
// list.
std::vector<std::string> Letters() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(kData)) {
        const auto ext = e.path().extension();
        if (ext == ".eml" || ext == ".mbox") out.push_back(e.path().filename().string());
    }
    // A directory is listed in no particular order. Sorting gives the tests the same order on
    // every machine.
    std::sort(out.begin(), out.end());
    return out;
}

class GoldenLetter : public ::testing::TestWithParam<std::string> {};

// The extension replaced is the last one, so "no_charset.eml" is compared with
// "no_charset.view.txt". A .eml and a .mbox of the same stem would share one golden file.
TEST_P(GoldenLetter, ShowsTheExpectedLines) {
    const std::filesystem::path letter = kData / GetParam();
    const std::filesystem::path expected =
        std::filesystem::path(letter).replace_extension(".view.txt");
    // This must stop the test: ReadAll gives an empty string for a missing file, and the
    // comparison below would then blame the reader.
    ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
    Read r = ReadLetter(ReadAll(letter));
    EXPECT_TRUE(r.isMail);
    EXPECT_EQ(r.out.utf8(), ReadAll(expected));
}

INSTANTIATE_TEST_SUITE_P(Data, GoldenLetter, ::testing::ValuesIn(Letters()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest takes letters, digits and underscores in a parameter's
                             // name, so "no_charset.eml" becomes "no_charset_eml". The names must
                             // also be unique: two files that differ in punctuation alone would
                             // collide here.
                             std::string name = info.param;
                             for (auto& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The bound is a lower one, so new letters can be added without touching it, while removing
// letters until fewer than nine are left fails.
TEST(MailReader, AllFixtureLettersArePresent) {
    // A lost folder would otherwise only make the table above smaller.
    EXPECT_GE(Letters().size(), 9u);
}

TEST(MailReader, ACharsetOutsideTheTableCountsWhatWindows1251Lacks) {
    Read r = ReadLetter(ReadAll(kData / "unknown_charset.eml"));
    // An ASSERT, because the next lines index lost[0].
    ASSERT_EQ(r.out.lost.size(), 1u);
    const std::string& line = r.out.lines[r.out.lost[0].line];
    EXPECT_EQ(r.out.lost[0], (Lost{5, line.find("V2"), 0x221A, LossKind::NoEquivalent}));
}

TEST(MailReader, APartWithoutCharsetIsReadInTheCodeOfTheMenu) {
    // The letter's body is Windows-1251; read as DOS it is what the DOS table makes of it.
    Read r = ReadLetter(ReadAll(kData / "no_charset.eml"), Code::Dos);
    ASSERT_GE(r.out.lines.size(), 6u);
    std::string asDos("Кодировка не указана."_w);
    // Builds the expected line from the same bytes: each Windows-1251 byte is taken for a DOS byte
    // and turned into what that DOS character is in Windows-1251. The result is unreadable on
    // purpose, since the menu's code is wrong for this letter.
    for (char& c : asDos) c = static_cast<char>(engine::DosToWin(static_cast<std::uint8_t>(c)));
    EXPECT_EQ(r.out.lines[5], asDos);
    EXPECT_EQ(r.out.lines[3], "Subject: No charset");
}

// The encoded word and the body take different ways through the reader and must agree. In the
// word, B3 D6 C9 CB give "Ёжик", "_" is the Q encoding's blank, and A3 gives "ё". Content-Type
// steers the reading but is not among the lines shown.
TEST(MailReader, Koi8REncodedWordsAndBodyUseTheStandardTable) {
    // Ё and ё are 0xB3 and 0xA3 in KOI8-R, which the KOI-8 read of plain files leaves alone.
    const std::string letter =
        "From: a@b\nSubject: =?koi8-r?Q?=B3=D6=C9=CB_=A3?=\n"
        "Content-Type: text/plain; charset=koi8-r\n\n\xB3\xA3\n";
    Read r = ReadLetter(letter);
    EXPECT_EQ(r.out.lines,
              (std::vector<std::string>{"From: a@b", "Subject: " + std::string("Ёжик ё"_w), "",
                                        std::string("Ёё"_w)}));
}

// What the reader gives is Unicode; the classic rules then hold it in Windows-1251 as the exact
// read of a one-byte code did, stand-ins counted. HTML is made text before that step.
TEST(MailReader, PartsAreReadInUnicodeAndHeldAsBefore) {
    // Turns Windows-1251 text into KOI8-R byte by byte. The signs ≤ and ≥ have no Windows-1251
    // byte to start from, so the case below writes them directly as 98 and 99.
    auto koi = [](std::string_view windows) {
        std::string out(windows);
        for (char& c : out) c = static_cast<char>(engine::WinToKoi(static_cast<std::uint8_t>(c)));
        return out;
    };
    const std::string le = std::string("Темп <= 5, влаж >= 30%"_w);
    const std::vector<Lost> leLost = {{2, 5, 0x2264, LossKind::NoEquivalent},
                                      {2, 16, 0x2265, LossKind::NoEquivalent}};
    // The two texts separate the two steps. In the last case the reader itself puts "?" for the
    // byte FF, so it stands in both texts, while the emoji survives in utf8 and becomes "?" at
    // offset 4 only in classic. In the x-mac-cyrillic case "<=" is at 11 and, being two bytes
    // long, moves the "?" for ∞ to 14.
    struct Case {
        const char* name;
        std::string type;  // the part's Content-Type
        std::string body;
        std::string utf8;     // the text line the reader gives
        std::string classic;  // and as the classic rules hold it
        std::vector<Lost> lost;
    } cases[] = {
        {"html, utf-8: signs as written", "text/html; charset=utf-8", "<p>Темп ≤ 5, влаж ≥ 30%</p>",
         "Темп ≤ 5, влаж ≥ 30%", le, leLost},
        {"html, windows-1251: signs as entities", "text/html; charset=windows-1251",
         std::string("<p>Темп &le; 5, влаж &ge; 30%</p>"_w), "Темп ≤ 5, влаж ≥ 30%", le, leLost},
        {"html, koi8-r: signs as its bytes", "text/html; charset=koi8-r",
         "<p>" + koi("Темп"_w) + " \x98 5, " + koi("влаж"_w) + " \x99 30%</p>",
         "Темп ≤ 5, влаж ≥ 30%", le, leLost},
        {"x-mac-cyrillic: its signs kept, what Windows-1251 lacks as stand-ins",
         "text/plain; charset=x-mac-cyrillic",
         "\xC7\x84\xE0\xC8 \xD1 \xC9 \xD0 \xB2 \xB0",
         "«Да» — … – ≤ ∞",
         std::string("«Да» — … – <= ?"_w),
         {{2, 11, 0x2264, LossKind::NoEquivalent}, {2, 14, 0x221E, LossKind::NoEquivalent}}},
        {"windows-1251: its free byte told as undefined",
         "text/plain; charset=windows-1251",
         "a\x98z",
         "a\xC2\x98z",
         "a\x98z",
         {{2, 1, 0x98, LossKind::Undefined}}},
        {"ibm866: box drawing",
         "text/plain; charset=ibm866",
         "\xC9\xCD\xBB \xB0",
         "╔═╗ ░",
         "+-+ #",
         {{2, 0, 0x2554, LossKind::BoxDrawing},
          {2, 1, 0x2550, LossKind::BoxDrawing},
          {2, 2, 0x2557, LossKind::BoxDrawing},
          {2, 4, 0x2591, LossKind::BoxDrawing}}},
        {"utf-8: an ill-formed byte and a character past the first plane",
         "text/plain; charset=utf-8",
         "a\xFFz 😀",
         "a?z 😀",
         "a?z ?",
         {{2, 1, 0xFF, LossKind::IllFormed}, {2, 4, 0x1F600, LossKind::NoEquivalent}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 8bit the body is taken as it stands, so the raw bytes of the cases reach the
        // decoding of the charset unchanged. MIME-Version and Content-Type are not among the lines
        // shown, which leaves three lines.
        Read r = ReadLetter("From: a@b\nMIME-Version: 1.0\nContent-Type: " + c.type +
                            "\nContent-Transfer-Encoding: 8bit\n\n" + c.body + "\n");
        EXPECT_EQ(r.out.utf8Lines, (std::vector<std::string>{"From: a@b", "", c.utf8}));
        EXPECT_EQ(r.out.lines, (std::vector<std::string>{"From: a@b", "", c.classic}));
        EXPECT_EQ(r.out.lost, c.lost);
    }
}

// What a letter holds, shown whole and in its place, and what cannot be shown counted: the
// reader's own lines (UTF-8), the characters it lost, and the parts it read in another code
// than their label.
TEST(MailReader, LettersShowWhatTheyHold) {
    // "Здравствуй, Петя! Пишу из Москвы." in KOI8-R. Three cases share these bytes: under a wrong
    // label that is corrected, under the same label trusted, and under the right label.
    const std::string koiBody =
        "\xFA\xC4\xD2\xC1\xD7\xD3\xD4\xD7\xD5\xCA, \xF0\xC5\xD4\xD1! "
        "\xF0\xC9\xDB\xD5 \xC9\xDA \xED\xCF\xD3\xCB\xD7\xD9.";
    // Each turn opens a part of the boundary in force and declares the next one, so with the outer
    // b0 there are 1,025 multiparts, the innermost with boundary b1024. That one is expected
    // unparsed, its boundary lines shown as text.
    std::string deep = "From: a@b\nContent-Type: multipart/mixed; boundary=b0\n\n";
    for (int i = 0; i < 1024; ++i)
        deep += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" +
                std::to_string(i + 1) + "\n\n";
    // Only the innermost multipart is closed. The others simply end with the letter, which must
    // not cost any of the text.
    deep += "--b1024\nContent-Type: text/plain\n\ninner text\n--b1024--\n";
    // A letter inside a letter, each with its own boundary, x outside and y inside. The image's
    // Base64 "QUJD" decodes to the three bytes "ABC", so the line for it must say 3 bytes: the
    // decoded size, not the encoded one.
    const std::string forwarded =
        "From: a@b\nSubject: fwd\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=x\n\n"
        "--x\nContent-Type: text/plain; charset=utf-8\n\nsee below\n"
        "--x\nContent-Type: message/rfc822\nContent-Disposition: inline; filename=\"old.eml\"\n\n"
        "From: c@d\nSubject: =?utf-8?B?0J/RgNC40LLQtdGC?=\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=y\n\n"
        "--y\nContent-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: 8bit\n\n"
        "\xF0\xD2\xC9\xD7\xC5\xD4\n"
        "--y\nContent-Type: image/png; name=p.png\nContent-Transfer-Encoding: base64\n\nQUJD\n"
        "--y--\n"
        "--x--\n";
    using L = std::vector<std::string>;
    using Lost = std::pair<char32_t, LossKind>;
    // lines are the reader's own, in UTF-8, while lost comes from the step to Windows-1251, so a
    // character shown correctly can still be counted there. An empty lost or relabels is an
    // expectation too: nothing lost, no label overruled.
    struct Case {
        const char* name;
        std::string file;
        L lines;
        std::vector<Lost> lost = {};
        L relabels = {};
        bool trustCharset = false;
    } cases[] = {
        {"encoded words split, joined as one run of bytes",
         "From: a@b\nSubject: =?utf-8?B?0J7RgtGH0ZHRgiDQtw==?=\n =?utf-8?B?0LAg0LzQsNC5?=\n\nx\n",
         {"From: a@b", "Subject: Отчёт за май", "", "x"}},
        {"a character split across a B and a Q word",
         "From: a@b\nSubject: =?UTF-8?B?0J7R?= =?utf-8?Q?=82=D1=87?= =?koi8-r?Q?=D3?=\n\nx\n",
         {"From: a@b", "Subject: Отчс", "", "x"}},
        {"blanks between encoded words go, text between them stays",
         "From: a@b\nSubject: =?utf-8?Q?a?= \t =?utf-8?Q?b?= c =?utf-8?Q?d?=\n\nx\n",
         {"From: a@b", "Subject: ab c d", "", "x"}},
        {"x-mac-cyrillic in a header, through the table of codes",
         "From: a@b\nSubject: =?X-MAC-CYRILLIC?Q?=8F=F0=E8=E2=E5=F2_=E8=E7_=8C=EE=F1=EA=E2=FB?=\n"
         "\nx\n",
         {"From: a@b", "Subject: Привет из Москвы", "", "x"}},
        {"a NUL in a header field: the rest of the field is shown",
         std::string("From: a@b\nSubject: abc\0def\n\nx\n", 29),
         {"From: a@b", "Subject: abc?def", "", "x"},
         {{0, LossKind::IllFormed}}},
        {"an encoded word that is no UTF-8, and one that is no Base64",
         "From: a@b\nSubject: =?utf-8?B?/w==?=x =?utf-8?B?0J8*?=\n\nx\n",
         {"From: a@b", "Subject: ?x П?", "", "x"},
         {{0xFF, LossKind::IllFormed}, {'*', LossKind::IllFormed}}},
        {"ill-formed UTF-8 told by its own bytes",
         "From: a@b\nSubject: =?utf-8?Q?a=D0b=E2=80?=\n\nx\n",
         {"From: a@b", "Subject: a?b??", "", "x"},
         {{0xD0, LossKind::IllFormed}, {0xE2, LossKind::IllFormed}, {0x80, LossKind::IllFormed}}},
        {"a file name of encoded words holding a quote",
         "From: a@b\nContent-Type: multipart/mixed; boundary=x\n\n--x\n"
         "Content-Type: application/octet-stream\n"
         "Content-Disposition: attachment; filename=\"=?utf-8?Q?a=22b.txt?=\"\n\nabc\n--x--\n",
         {"From: a@b", "", "[вложение: a\"b.txt, application/octet-stream, 3 байт]"}},
        {"controls in a file name show as pictures, the line being ours; the text keeps its own",
         "From: a@b\nContent-Type: multipart/mixed; boundary=x\n\n--x\n"
         "Content-Type: text/plain; charset=utf-8\n\nrlo \xE2\x80\xAE here\n--x\n"
         "Content-Type: application/octet-stream\n"
         "Content-Disposition: attachment; filename=\"=?utf-8?Q?a=0Db=E2=80=AEtxt.exe?=\"\n\n"
         "abc\n--x--\n",
         {"From: a@b", "", "rlo \u202E here", std::string(40, '-'),
          "[вложение: a\u240Db\u2426txt.exe, application/octet-stream, 3 байт]"},
         // Held in Windows-1251 by the classic rules, none of the three is there.
         {{0x202E, LossKind::NoEquivalent}, {0x240D, LossKind::NoEquivalent},
          {0x2426, LossKind::NoEquivalent}}},
        {"a file name of encoded words, unquoted, in a code of the table",
         "From: a@b\nContent-Type: multipart/mixed; boundary=x\n\n--x\n"
         "Content-Type: application/octet-stream; name==?x-mac-cyrillic?Q?=8F=F0=E8=E2=E5=F2?=\n"
         "\nabc\n--x--\n",
         {"From: a@b", "", "[вложение: Привет, application/octet-stream, 3 байт]"}},
        {"multipart/mixed without a boundary: its body as text",
         "From: a@b\nContent-Type: multipart/mixed\n\nhello\nworld\n",
         {"From: a@b", "", "[части multipart/mixed не разобрать; текст как есть]", "hello",
          "world"}},
        {"multiparts nested 1,024 deep: the innermost as text",
         deep,
         {"From: a@b", "", "[части multipart/mixed не разобрать; текст как есть]", "--b1024",
          "Content-Type: text/plain", "", "inner text", "--b1024--"}},
        {"a forwarded letter: its headers indented, its text, a line for its image",
         forwarded,
         {"From: a@b", "Subject: fwd", "", "see below", std::string(40, '-'),
          "    [вложенное письмо: old.eml]", "    From: c@d", "    Subject: Привет", "", "Привет",
          std::string(40, '-'), "[вложение: p.png, image/png, 3 байт]"}},
        {"a digest: each letter in it as a letter",
         "From: a@b\nSubject: d\nMIME-Version: 1.0\nContent-Type: multipart/digest; boundary=x\n\n"
         "--x\n\nFrom: c@d\nSubject: one\n\nfirst\n--x\n\nFrom: e@f\nSubject: two\n\nsecond\n"
         "--x--\n",
         {"From: a@b", "Subject: d", "", "    From: c@d", "    Subject: one", "", "first",
          std::string(40, '-'), "    From: e@f", "    Subject: two", "", "second"}},
        {"mbox: a quoted From line unquoted, a >From line in Base64 kept",
         "From x@y Mon Jun  3 12:00:00 1996\nFrom: a@b\n"
         "Content-Type: multipart/mixed; boundary=x\n\n--x\nContent-Type: text/plain\n\n"
         ">From here\n>>From there\n--x\nContent-Type: text/plain\n"
         "Content-Transfer-Encoding: base64\n\nPkZyb20gdGhlIGFyY2hpdmUK\n--x--\n",
         {"From: a@b", "", "From here", ">From there", std::string(40, '-'), ">From the archive"}},
        {"a label that lies: KOI-8 under windows-1251, read as KOI-8 and told",
         "From: a@b\nContent-Type: text/plain; charset=windows-1251\n\n" + koiBody + "\n",
         {"From: a@b", "", "Здравствуй, Петя! Пишу из Москвы."},
         {},
         {"windows-1251>koi@2"}},
        {"the same, the label trusted",
         "From: a@b\nContent-Type: text/plain; charset=windows-1251\n\n" + koiBody + "\n",
         {"From: a@b", "", "ъДТБЧУФЧХК, рЕФС! рЙЫХ ЙЪ нПУЛЧЩ."},
         {},
         {},
         true},
        {"UTF-8 under us-ascii",
         "From: a@b\nContent-Type: text/plain; charset=us-ascii\n\n"
         "Здравствуй, Петя! Пишу тебе из Москвы, где всё хорошо.\n",
         {"From: a@b", "", "Здравствуй, Петя! Пишу тебе из Москвы, где всё хорошо."},
         {},
         {"us-ascii>utf8@2"}},
        {"a true label stands",
         "From: a@b\nContent-Type: text/plain; charset=koi8-r\n\n" + koiBody + "\n",
         {"From: a@b", "", "Здравствуй, Петя! Пишу из Москвы."}},
    };
    // In the case of the split character the B word ends with D0 9E D1 and the Q word starts with
    // 82. The bytes of neighbouring words in one charset must be joined before decoding, or "т"
    // (D1 82) would be lost; the koi8-r word after them is decoded by itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read r = ReadLetter(c.file, Code::Windows, c.trustCharset);
        EXPECT_TRUE(r.isMail);
        EXPECT_EQ(r.out.utf8Lines, c.lines);
        std::vector<Lost> lost;
        // Line and offset are dropped here, so these cases fix which characters are lost and in
        // what order, not where.
        for (const auto& l : r.out.lost) lost.push_back({l.character, l.kind});
        EXPECT_EQ(lost, c.lost);
        EXPECT_EQ(r.out.relabels, c.relabels);
    }
}

// Each name of a one-byte code of the table reads an encoded word and a part by that code's
// characters, not by what iconv (or nothing) makes of the name.
TEST(MailReader, EveryNameOfACodeOfTheTableReadsByTheTable) {
    // Codes that are not read byte by byte have no table of 256 characters to compare with and are
    // skipped. For the others the expected text is taken from the code's own table, so a new
    // one-byte code is tested as soon as it is in AllCodes().
    for (const engine::CodeInfo& code : engine::AllCodes()) {
        if (code.decoding != engine::Decoding::Bytes) continue;
        std::string expected;
        for (int b = 0xC0; b < 0xC8; ++b)
            engine::AppendUtf8(expected,
                               engine::CodePointIn(*code.unicode, static_cast<std::uint8_t>(b)));
        std::string_view names = code.aliases;
        // Takes one name after another from a list separated by single blanks. After the last name
        // there is no blank to remove, and std::min keeps the cut inside the view: "ab c" loses 3
        // characters, then 1 and not 2.
        while (!names.empty()) {
            const std::string name(names.substr(0, names.find(' ')));
            names.remove_prefix(std::min(names.size(), name.size() + 1));
            SCOPED_TRACE(name);
            // The label is trusted here, so that a guess from eight letters cannot put another
            // code in place of the one under test. The letter itself is pure ASCII, which leaves
            // the name alone to decide how the bytes are read.
            Read r = ReadLetter(
                "From: a@b\nSubject: =?" + name +
                    "?Q?=C0=C1=C2=C3=C4=C5=C6=C7?=\nContent-Type: text/plain; charset=" + name +
                    "\nContent-Transfer-Encoding: quoted-printable\n\n"
                    "=C0=C1=C2=C3=C4=C5=C6=C7\n",
                Code::Windows, true);
            EXPECT_EQ(r.out.utf8Lines, (std::vector<std::string>{
                                           "From: a@b", "Subject: " + expected, "", expected}));
        }
    }
}

// Every byte of a named one-byte code, as the classic rules hold it, is what exact reading in
// that code makes of it, with the same losses.
TEST(MailReader, ANamedOneByteCodeIsHeldAsItsExactReadHoldsIt) {
    for (const engine::CodeInfo& code : engine::AllCodes()) {
        if (code.decoding != engine::Decoding::Bytes) continue;
        SCOPED_TRACE(code.name);
        // The first name is enough, as the test above goes through all of them.
        const std::string charset(code.aliases.substr(0, code.aliases.find(' ')));
        std::string body, classic;
        std::vector<Lost> lost;
        // Room for "=", two hexadecimal digits and the closing zero.
        char hex[4];
        const engine::MultiByteTable exactRead =
            engine::ExactRead(*code.unicode, code.id == engine::Code::Windows);
        for (int b = 0; b < 256; ++b) {
            // LF and CR would end the line even when encoded, and the comparison needs the other
            // 254 bytes in one line.
            if (b == '\n' || b == '\r') continue;
            std::snprintf(hex, sizeof hex, "=%02X", b);
            body += hex;
            // A soft line break after each block of 16 keeps the encoded lines short. The decoder
            // removes it, so it adds nothing to the expected text.
            if (b % 16 == 15) body += "=\n";
            if (exactRead.lost[b])
                lost.push_back(
                    {2, classic.size(), exactRead.meaning[b], exactRead.kind[b]});
            const engine::WriteBytes& to = exactRead.out[b];
            classic.append(reinterpret_cast<const char*>(to.bytes.data()), to.count);
        }
        // The label is not trusted here, so the test also demands that the reader lets a true
        // label stand over a body that is no language at all.
        Read r = ReadLetter("From: a@b\nContent-Type: text/plain; charset=" + charset +
                            "\nContent-Transfer-Encoding: quoted-printable\n\n" + body + "\n");
        // From, the blank line and the text. More lines would mean that one of the other control
        // bytes had broken the text.
        ASSERT_EQ(r.out.lines.size(), 3u);
        EXPECT_EQ(r.out.lines[2], classic);
        EXPECT_EQ(r.out.lost, lost);
    }
}

TEST(MailReader, AHugeAttachmentShowsItsSize) {
    std::string base64;
    // 76 Base64 characters carry 57 bytes, so the size shown must be 400000 * 57 = 22800000.
    for (int i = 0; i < 400000; ++i) base64 += std::string(76, 'A') + "\n";  // 22.8 MB decoded
    const std::string letter =
        "From: a@b\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=x\n\n"
        "--x\nContent-Type: text/plain; charset=us-ascii\n\nhi\n"
        "--x\nContent-Type: video/mpeg; name=big.mpg\nContent-Transfer-Encoding: base64\n\n" +
        base64 + "--x--\n";
    Read r = ReadLetter(letter);
    ASSERT_TRUE(r.isMail);
    EXPECT_EQ(r.out.lines.back(), std::string("[вложение: big.mpg, video/mpeg, "_w) +
                                      std::to_string(400000 * 57) + std::string(" байт]"_w));
}

// Nothing that GMime finds no letter in counts as one; nothing makes the reader fail.
TEST(MailReader, HostileInputIsNoLetterOrAsMuchAsThereIs) {
    // The seed is fixed and the generator's sequence is laid down by the standard, so the "random"
    // file is the same in every run.
    std::mt19937 random(1996);
    std::string binary(100000, '\0');
    for (char& c : binary) c = static_cast<char>(random());
    // Five thousand levels and no closing boundary, far past the depth of the case above. It must
    // end in a normal return and count as a letter.
    std::string deep = "From: a@b\nContent-Type: multipart/mixed; boundary=b0\n\n";
    for (int i = 0; i < 5000; ++i)
        deep += "--b" + std::to_string(i) + "\nContent-Type: multipart/mixed; boundary=b" +
                std::to_string(i + 1) + "\n\n";
    // Each "=?" but the last opens a word that a blank ends before its "?=".
    std::string unclosed = "From: a@b\nSubject: ";
    // 1.8 MB of openings with one "?=" at the very end. A search from each opening to the end of
    // the field would take time growing with the square of its length.
    for (int i = 0; i < 200000; ++i) unclosed += "=?a?B?x y";
    unclosed += "?=\n\nx\n";
    struct Case {
        const char* name;
        std::string file;
        bool isMail;
    } cases[] = {
        {"plain text", "Hello, world\nsecond line\n", false},
        {"random bytes", binary, false},
        {"a line that starts with From but no letter", "From me to you\nhello\n", false},
        {"headers cut in the middle", "From: a@b\nSubj", false},
        {"multipart without boundary", "From: a@b\nContent-Type: multipart/mixed\n\nhi\n", true},
        {"multipart cut after a boundary",
         "From: a@b\nContent-Type: multipart/mixed; boundary=x\n\n--x\nContent-Type: te", true},
        {"base64 that is not", "From: a@b\nContent-Transfer-Encoding: base64\n\n@@@%%%\n", true},
        {"nested five thousand deep", deep, true},
        {"NUL bytes in the header", std::string("From: a\0b@c\n\nx\n", 16), true},
        {"a field of encoded words that never close", unclosed, true},
    };
    // Only the verdict is compared, yet Recorded::add() still checks each line that comes out for
    // valid UTF-8 and for offsets in order. Damage inside a letter leaves it a letter, while
    // headers cut off before they end make none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read r = ReadLetter(c.file);
        EXPECT_EQ(r.isMail, c.isMail);
    }
}

}  // namespace
}  // namespace mail
