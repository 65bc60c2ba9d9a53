// perekod-cli as a user runs it: the real binary, its output streams and its exit status.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "code_pages.h"
#include "codes.h"
#include "cp1251.h"
#include "memory_session.h"
#include "notices.h"
#include "packed_text.h"
#include "run_cli.h"

namespace {

using namespace std::string_literals;
using engine::testing::ReadAll;
using engine::testing::ScratchDir;
using engine::operator""_w;
using cli_testing::Outcome;
using cli_testing::RunCli;
using cli_testing::RunOptions;

const std::string kData = TEST_DATA_DIR;

// Expected messages are written with _w, which gives them in Windows-1251 as the engine holds
// them; the program prints UTF-8, so they pass through here before a comparison. File names are
// UTF-8 already and are joined on unconverted.
std::string Utf8(std::string_view cp1251) {
    return engine::Cp1251ToUtf8(cp1251);
}

// ---------------------------------------------------------------------------------------------
// Golden files: tests/data/<code>/<case>.txt read in <code> shows <case>.view.txt (UTF-8).

struct Golden {
    std::string code;  // the --from value
    std::string input, expected;
};

// Each read code's folder and its --from value.
const std::pair<const char*, const char*> kGoldenFolders[] = {
    {"win", "win"}, {"dos", "dos"}, {"koi", "koi"}, {"latin", "lat"}, {"besm", "besm"}};

// Runs through the folders in the table and pairs each input with the view beside it. An input
// without a view is left out, and so is a folder that does not exist, so nothing fails here;
// GoldenFilesArePresent below is what notices an emptied folder.
std::vector<Golden> GoldenFiles() {
    std::vector<Golden> out;
    for (auto [folder, code] : kGoldenFolders) {
        std::filesystem::path dir = std::filesystem::path(kData) / folder;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            if (!name.ends_with(".txt") || name.ends_with(".view.txt")) continue;
            std::string stem = name.substr(0, name.size() - 4);
            std::string expected = (dir / (stem + ".view.txt")).string();
            if (std::filesystem::exists(expected))
                out.push_back({code, e.path().string(), expected});
        }
    }
    // A directory is listed in no fixed order; sorting by path gives the tests the same order on
    // each run.
    std::sort(out.begin(), out.end(),
              [](const Golden& a, const Golden& b) { return a.input < b.input; });
    return out;
}

// GoogleTest finds this through the argument's namespace and prints the input's path in a failure,
// where a struct without it would be dumped as bytes.
void PrintTo(const Golden& g, std::ostream* os) {
    *os << g.input;
}

class GoldenView : public ::testing::TestWithParam<Golden> {};

// Compares the whole output byte for byte, so a changed line end or a missing last newline fails
// too. Standard error must be empty: a read that lost characters would still give status 0 but
// would say so there.
TEST_P(GoldenView, ShowsTheExpectedLines) {
    const Golden& g = GetParam();
    // The golden views are those of the classic rules.
    Outcome o = RunCli({"view", "--classic", "--from", g.code, g.input});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, ReadAll(g.expected));
    EXPECT_EQ(o.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Data, GoldenView, ::testing::ValuesIn(GoldenFiles()),
    [](const ::testing::TestParamInfo<Golden>& info) {
        // koi/privet.txt gives the test name koi_privet; the folder keeps equal stems of two codes
        // apart. GoogleTest takes only letters, digits and underscores, and no name twice, so two
        // inputs in one folder must differ in more than punctuation.
        std::string name =
            std::filesystem::path(info.param.input).parent_path().filename().string() + "_" +
            std::filesystem::path(info.param.input).stem().string();
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Cli, GoldenFilesArePresent) {
    // The KOI-8 greeting is the one sample every checkout must carry.
    bool koi = false;
    for (const auto& g : GoldenFiles()) koi |= g.input.ends_with("/koi/privet.txt");
    EXPECT_TRUE(koi);
    // A missing or emptied folder would otherwise only make the suite above smaller.
    for (auto [folder, code] : kGoldenFolders) {
        SCOPED_TRACE(folder);
        const auto files = GoldenFiles();
        // The search goes by code and not by folder, as the two differ for latin, whose code is
        // lat.
        EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                                [&](const Golden& g) { return g.code == code; }))
            << "no <case>.txt with its <case>.view.txt in tests/data/" << folder;
    }
}

// ---------------------------------------------------------------------------------------------

TEST(Cli, UsageErrorsAreOneLineAndStatus2) {
    // Each row must be refused while the arguments are parsed. The test makes no file a, so a row
    // naming it that got past the parser would end in status 1, as a missing file does, and fail
    // here. Among the pairs that exclude each other, -d goes with neither -o nor --in-place, and
    // -r and -j do not go with -o.
    const std::vector<std::string> cases[] = {
        {},
        {"show", "x"},
        {"view"},
        {"view", "a", "b"},
        {"view", "--from", "ebcdic", "a"},
        {"convert", "--to", "besm", "-o", "b", "a"},
        {"convert", "--to", "besm-6", "-o", "b", "a"},
        {"view", "--from", "utf16be", "a"},
        {"view", "--classic", "--exact", "a"},
        {"view", "--from", "windows-1250", "a"},
        {"view", "--from"},
        {"view", "--bogus", "a"},
        {"view", "--"},
        {"view", "a", "--", "b"},
        {"convert", "-o", "b", "a"},
        {"convert", "--raw", "--to", "dos", "-o", "b", "a"},
        {"hex", "--to", "dos", "a"},
        {"convert", "--to", "dos", "-d", "o", "-o", "b", "a"},
        {"convert", "--to", "dos", "-d", "o", "--in-place", "a"},
        {"convert", "--to", "dos", "--in-place"},
        {"convert", "-d", "o", "a"},
        {"convert", "--to", "dos", "-d", "", "a"},
        {"convert", "--to", "dos", "-o", "", "a"},
        {"convert", "--to", "dos", "-r", "-o", "b", "a"},
        {"convert", "--to", "dos", "-j", "2", "-o", "b", "a"},
        {"convert", "--to", "dos", "-j", "0", "-d", "o", "a"},
        {"convert", "--to", "dos", "-j", "257", "-d", "o", "a"},
        {"convert", "--to", "dos", "-j", "x", "-d", "o", "a"},
        {"view", "-d", "o", "a"},
        {"detect"},
        {"detect", "--from", "koi", "a"},
        {"view", "--all", "a"},
    };
    // No FILE reads standard input unless it is a terminal.
    const cli_testing::Terminal terminal;
    ASSERT_NE(terminal.path(), "");
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        Outcome o = RunCli(args, {.stdinPath = terminal.path()});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(o.err.starts_with("perekod-cli: ")) << o.err;
        // One newline, and the next check finds it at the end: the message is a single whole line
        // with no help text after it.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_TRUE(o.err.ends_with("\n"));
    }
    // An empty -o is no missing one.
    EXPECT_EQ(RunCli({"convert", "--to", "dos", "-o", "", "a"}).err,
              "perekod-cli: -o needs a file name (- for standard output) (see perekod-cli "
              "--help)\n");
}

TEST(Cli, HelpGoesToStdoutWithStatus0) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"view", "-h"}}) {
        Outcome o = RunCli(args);
        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(o.out.starts_with("perekod-cli view")) << o.out;
        EXPECT_NE(o.out.find("convert"), std::string::npos);
        EXPECT_EQ(o.err, "");
    }
}

TEST(Cli, FilesThatCannotBeReadGiveStatus1) {
    ScratchDir dir;
    std::string empty = dir.write("empty.txt", "");
    std::string missing = dir.file("missing.txt");
    std::string text = dir.write("text.txt", "Hello\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // A file that does not open gives two lines, the program's own with the path and then the
    // system's reason; an empty file, or one that is no letter, has no system reason and gives one
    // line. dir.file("") is the scratch folder itself, hence the reason for a directory.
    const Case cases[] = {
        {{"view", missing},
         Utf8("Увы, не могу открыть файл "_w) + missing +
             "\nperekod-cli: No such file or directory\n"},
        {{"hex", dir.file("")},
         Utf8("Увы, не могу открыть файл "_w) + dir.file("") + "\nperekod-cli: Is a directory\n"},
        // An empty file is one in every command.
        {{"stats", empty}, Utf8("Файл "_w) + empty + Utf8(" пустой!"_w) + "\n"},
        {{"view", empty}, Utf8("Файл "_w) + empty + Utf8(" пустой!"_w) + "\n"},
        {{"detect", empty}, Utf8("Файл "_w) + empty + Utf8(" пустой!"_w) + "\n"},
        {{"repair", empty}, Utf8("Файл "_w) + empty + Utf8(" пустой!"_w) + "\n"},
        {{"convert", "--to", "dos", "-o", dir.file("out"), empty},
         Utf8("Файл "_w) + empty + Utf8(" пустой!"_w) + "\n"},
        {{"view", "--unpack", "mail", text},
         Utf8("Файл "_w) + text + Utf8(": не похоже на письмо"_w) + "\n"},
        {{"convert", "--to", "dos", "-o", dir.file("out"), missing},
         Utf8("Увы, не могу открыть файл "_w) + missing +
             "\nperekod-cli: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Outcome o = RunCli(c.args);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.err);
    }
    // Two of the cases convert into out: neither a missing input nor an empty one may leave a
    // target behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

TEST(Cli, NotATextGivesStatus3AndTouchesNoFile) {
    ScratchDir dir;
    std::string binary;
    // 37 is odd, so the bytes run through all 256 values and start again after 256 steps. The one
    // that would be a line feed becomes 0: i = 83 gives 3071 + 11 = 3082, and 3082 % 256 = 10. The
    // file thus holds no LF.
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>((i * 37 + 11) % 256 == 10 ? 0 : (i * 37 + 11) % 256);
    std::string path = dir.write("bin.dat", binary);
    const std::string notText =
        Utf8("Мне почему-то кажется, что Ваш файл - не текстовый!"_w) + "\n";

    Outcome view = RunCli({"view", path});
    EXPECT_EQ(view.status, 3);
    EXPECT_EQ(view.out, "");
    EXPECT_EQ(view.err, notText);

    // The classic rules stop at the first byte past their test; the true rules show every byte.
    Outcome hex = RunCli({"hex", "--classic", path});
    EXPECT_EQ(hex.status, 3);
    EXPECT_EQ(std::count(hex.out.begin(), hex.out.end(), '\n'), 1);  // the one row left
    hex = RunCli({"hex", path});
    EXPECT_EQ(hex.status, 3);
    // 3000 bytes at 16 to a row are 187 full rows and one of 8 bytes; 3015 / 16 gives those 188.
    EXPECT_EQ(std::count(hex.out.begin(), hex.out.end(), '\n'), (3000 + 15) / 16);

    // A convert first says that the file is no text and then that there is nothing to write. The
    // folder must still hold bin.dat alone, with no target and no temporary, and bin.dat its own
    // bytes.
    Outcome convert = RunCli({"convert", "--to", "dos", "-o", dir.file("out.dos"), path});
    EXPECT_EQ(convert.status, 3);
    EXPECT_EQ(convert.err, notText + Utf8("Нечего писать!!!"_w) + "\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"bin.dat"});
    EXPECT_EQ(ReadAll(path), binary);
}

// Every part of a letter in its own charset, the encoded subject decoded; convert writes the same
// lines.
TEST(Cli, UnpackMailReadsALetterPartByPart) {
    const std::string letter = kData + "/mail/mixed_charsets.eml";
    const std::string expected = ReadAll(kData + "/mail/mixed_charsets.view.txt");
    Outcome view = RunCli({"view", "--unpack", "mail", letter});
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.err, "");
    EXPECT_EQ(view.out, expected);

    // Unix line ends and -o - make the converted text comparable with the view byte for byte; the
    // convert's default is CR LF.
    Outcome convert = RunCli(
        {"convert", "--unpack", "mail", "--to", "utf8", "--lines", "unix", "-o", "-", letter});
    EXPECT_EQ(convert.status, 0);
    EXPECT_EQ(convert.out, expected);
}

// A part whose charset label lies is read in the code the detector is sure of, and stderr names
// both; --trust-charset reads it as labelled.
TEST(Cli, UnpackMailTellsALabelThatLies) {
    ScratchDir dir;
    // The letter says windows-1251 but its body is in KOI-8: the first byte, FA, is З there and ъ
    // in Windows-1251, which is how the two outputs below come to differ.
    const std::string path =
        dir.write("lie.eml",
                  "From: a@b\nContent-Type: text/plain; charset=windows-1251\n\n"
                  "\xFA\xC4\xD2\xC1\xD7\xD3\xD4\xD7\xD5\xCA, \xF0\xC5\xD4\xD1! "
                  "\xF0\xC9\xDB\xD5 \xC9\xDA \xED\xCF\xD3\xCB\xD7\xD9.\n"s);
    Outcome told = RunCli({"view", "--unpack", "mail", path});
    EXPECT_EQ(told.status, 0);
    EXPECT_EQ(told.out, "From: a@b\n\nЗдравствуй, Петя! Пишу из Москвы.\n");
    EXPECT_EQ(told.err, "perekod-cli: reading " + path +
                            ": a part labelled windows-1251 read as koi, the code it is in (line "
                            "3); --trust-charset reads it as labelled\n");

    Outcome trusted = RunCli({"view", "--unpack", "mail", "--trust-charset", path});
    EXPECT_EQ(trusted.status, 0);
    EXPECT_EQ(trusted.out, "From: a@b\n\nъДТБЧУФЧХК, рЕФС! рЙЫХ ЙЪ нПУЛЧЩ.\n");
    EXPECT_EQ(trusted.err, "");
}

TEST(Cli, RawAndUtf8Output) {
    ScratchDir dir;
    const std::string privet = kData + "/koi/privet.txt";

    Outcome raw = RunCli({"view", "--raw", "--from", "koi", privet});
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(raw.out, std::string("Привет, мир!\n"
                                   "Съешь же еще этих мягких французских булок, да выпей чаю.\n"
                                   "ЭХ, ЖИЗНЬ МОЯ ЖЕСТЯНКА: 1234567890\n"_w));

    // C1 tells the codes apart: it is а in KOI-8, which is E0 in Windows-1251 and D0 B0 in UTF-8,
    // so the last character of each row below says which code the row was written in.
    std::string path = dir.write("h.txt", "ab\n\x01\xC1"s);
    Outcome hex = RunCli({"hex", "--classic", "--from", "koi", path});
    EXPECT_EQ(hex.status, 0);
    EXPECT_EQ(hex.out, "000000 :  61 62 0A 01  C1   ab.." + Utf8("а"_w) + "\n");
    Outcome rawHex = RunCli({"hex", "--classic", "--raw", "--from", "koi", path});
    // Raw leaves the line feed and 01 in the text column as they are, where the plain row has
    // dots: one row of the file, yet two lines of output.
    EXPECT_EQ(rawHex.out, "000000 :  61 62 0A 01  C1   ab\n\x01\xE0\n"s);
    // The true rules' rows are UTF-8, as they are held.
    rawHex = RunCli({"hex", "--raw", "--from", "koi", path});
    EXPECT_EQ(rawHex.out, "000000 :  61 62 0A 01  C1   ab\n\x01\xD0\xB0\n"s);

    // A file of five characters, one a control: the true rules find it no text.
    Outcome numbered = RunCli({"view", "--classic", "--numerate", "--clear-cols", path});
    // A control byte shows as its symbol (U+2401 for 01), not as itself.
    EXPECT_EQ(numbered.out, "000001 : ab\n000002 : \u2401" + Utf8("\xC1"s) + "\n");
}

TEST(Cli, StatsNamesTheFileAsTyped) {
    ScratchDir dir;
    std::string path = dir.write("файл.txt", "ab\n");
    Outcome o = RunCli({"stats", path});
    EXPECT_EQ(o.status, 0);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Cuts the output at each line feed; a tail without one would not be taken, so the count below
    // also asks for a last line that is ended.
    for (std::size_t nl; (nl = o.out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(o.out.substr(start, nl - start));
    ASSERT_EQ(lines.size(), 69u);
    EXPECT_EQ(lines[0], Utf8("Статистика по файлу "_w) + path);
    EXPECT_EQ(lines[1], Utf8("Размер : 3 байт"_w));
    EXPECT_EQ(lines[2], Utf8("Строк : 1"_w));
    // The last row of the table: four codes to a row, FC to FF closing it, each with its
    // character, its hex value and its count padded to four digits.
    EXPECT_EQ(lines[68], Utf8("ь FC : 0000   э FD : 0000   ю FE : 0000   я FF : 0000   "_w));
}

// KOI-8 to Windows-1251 to DOS and back: each step reads what the step before wrote, so the order
// of the rows matters. Unix line ends all the way let the last file equal the first byte for byte.
TEST(Cli, ConvertRoundTrip) {
    ScratchDir dir;
    const std::string privet = kData + "/koi/privet.txt";
    const std::string win = dir.file("a.win"), dos = dir.file("a.dos"), koi = dir.file("a.koi");
    struct Step {
        const char* from;
        std::string input;
        const char* to;
        std::string output;
    };
    const Step steps[] = {
        {"koi", privet, "win", win}, {"win", win, "dos", dos}, {"dos", dos, "koi", koi}};
    const std::string expectedView = ReadAll(kData + "/koi/privet.view.txt");
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.from) + " to " + s.to);
        Outcome o = RunCli({"convert", "--from", s.from, "--to", s.to, "--lines", "unix", "-o",
                            s.output, s.input});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "");
        // The message must tell the size that the file has on disk, so it is asked from the file
        // system and not counted from the text.
        std::string size = std::to_string(std::filesystem::file_size(s.output));
        EXPECT_TRUE(o.err.ends_with(Utf8("   (размер: "_w) + size + Utf8(" байт)"_w) + "\n"))
            << o.err;
        EXPECT_TRUE(o.err.starts_with(Utf8("Файл "_w) + s.output + Utf8(" записан "_w))) << o.err;
        // Each file is also shown in its own code, so a wrong table on the way out cannot hide
        // behind an equally wrong one on the way back.
        EXPECT_EQ(RunCli({"view", "--from", s.to, s.output}).out, expectedView);
    }
    EXPECT_EQ(ReadAll(koi), ReadAll(privet));

    // DOS line ends: one CR more per line.
    Outcome crlf =
        RunCli({"convert", "--from", "koi", "--to", "koi", "-o", dir.file("crlf.koi"), privet});
    EXPECT_EQ(crlf.status, 0);
    // The sample has three lines and no --lines is given, so CR LF adds three bytes.
    EXPECT_EQ(std::filesystem::file_size(dir.file("crlf.koi")),
              std::filesystem::file_size(privet) + 3);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a.dos", "a.koi", "a.win", "crlf.koi"}));
}

// Input and target are one file: were the target cut before the new text is complete, a failed
// write would take the only copy with it. The old bytes must still be there.
TEST(Cli, ConvertOntoItselfUnderAFileSizeLimitKeepsTheFile) {
    ScratchDir dir;
    // KOI-8 and Windows-1251 both take one byte a character, so at least 5000 bytes have to be
    // written against a limit of 1000, and the write is sure to meet it.
    std::string text;
    while (text.size() < 5000) text += ReadAll(kData + "/koi/privet.txt");
    std::string path = dir.write("self.txt", text);
    Outcome o = RunCli({"convert", "--from", "koi", "--to", "win", "-o", path, path},
                       {.fileSizeLimit = 1000});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_TRUE(o.err.starts_with("perekod-cli: ")) << o.err;
    EXPECT_NE(o.err.find(path), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("File too large"), std::string::npos) << o.err;
    EXPECT_EQ(ReadAll(path), text);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"self.txt"});
}

TEST(Cli, ConvertToATargetThatCannotBeWritten) {
    ScratchDir dir;
    const std::string privet = kData + "/koi/privet.txt";
    std::string readOnly = dir.write("ro.txt", "keep me\n");
    ::chmod(readOnly.c_str(), 0444);
    std::filesystem::create_directory(dir.file("sub"));
    // Three ways for a target to refuse: a file without write permission, a folder, and a path
    // whose folders do not exist. The message has the same two lines as for an input that does not
    // open, with the target's name in it.
    const std::pair<std::string, std::string> cases[] = {
        {readOnly, "Permission denied"},
        {dir.file("sub"), "Is a directory"},
        {dir.file("no/such/folder.txt"), "No such file or directory"}};
    for (const auto& [target, reason] : cases) {
        SCOPED_TRACE(target);
        Outcome o = RunCli({"convert", "--from", "koi", "--to", "dos", "-o", target, privet});
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err,
                  Utf8("Увы, не могу открыть файл "_w) + target + "\nperekod-cli: " + reason + "\n");
        // Checked after each case: no folder was made for the third path, and no temporary stays
        // after a refusal.
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ro.txt", "sub"}));
    }
    EXPECT_EQ(ReadAll(readOnly), "keep me\n");
}

TEST(Cli, ConvertToStandardOutput) {
    ScratchDir dir;
    // The six bytes are Привет in KOI-8. --tabs turns the tab into two spaces, which bring the x
    // after the six letters to column 8, counted from 0; the line ends in CR LF as no --lines is
    // given.
    std::string path = dir.write("in.txt", "\xF0\xD2\xC9\xD7\xC5\xD4\tx\n"s);
    Outcome o = RunCli({"convert", "--from", "koi", "--to", "lat", "--tabs", "-o", "-", path});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Privet  x\r\n");
    EXPECT_EQ(o.err, "");  // the caption message would mix with the data

    // Appended to a file that already holds something: the old bytes stay in front.
    std::string log = dir.write("log.txt", "earlier output\n");
    // Standard output is open for appending, so the convert has to write through it; putting a new
    // file in the place of log.txt would lose the earlier line. Without --tabs the tab stays.
    Outcome appended =
        RunCli({"convert", "--from", "koi", "--to", "win", "--lines", "unix", "-o", "-", path},
               {.stdoutPath = log, .appendStdout = true});
    EXPECT_EQ(appended.status, 0);
    EXPECT_EQ(ReadAll(log), "earlier output\n" + std::string("Привет"_w) + "\tx\n");
}

TEST(Cli, DoubleDashEndsTheOptions) {
    ScratchDir dir;
    dir.write("-n", "dash\n");
    dir.write("--help", "help\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"view", "--", "-n"}, "dash\n"},
        {{"view", "--numerate", "--", "-n"}, "000001 : dash\n"},
        {{"view", "--", "--help"}, "help\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The names must be given bare: with the folder in front they would not begin with a dash
        // and would be taken as files even without the double dash.
        Outcome o = RunCli(c.args, {.workingDir = dir.file("")});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.out);
    }
}

TEST(Cli, NonBlockingStandardOutputIsWaitedOn) {
    // Far more than a pipe holds, read only after a pause: the writes meet a full pipe.
    ScratchDir dir;
    // A pipe holds 64 KiB on Linux unless told otherwise, so 400,000 bytes fill it several times
    // over. The text is ASCII with LF, so view and convert both give back the input's own bytes.
    std::string text;
    while (text.size() < 400000) text += "a line of text that fills the pipe\n";
    std::string path = dir.write("big.txt", text);

    const std::vector<std::string> cases[] = {
        {"view", path},
        {"convert", "--to", "win", "--lines", "unix", "-o", "-", path},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        // The child makes the write end non-blocking and puts it on standard output. The flag
        // belongs to the open pipe end and not to the descriptor's number, so it holds after dup2
        // and execv; a write to the full pipe then fails with EAGAIN at once instead of waiting.
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            ::fcntl(pipeFds[1], F_SETFL, ::fcntl(pipeFds[1], F_GETFL) | O_NONBLOCK);
            ::dup2(pipeFds[1], STDOUT_FILENO);
            std::vector<std::string> argv = {RECODE_CLI};
            argv.insert(argv.end(), args.begin(), args.end());
            // execv wants pointers to writable strings. They point into argv, so argv must be
            // complete before the first data() is taken: growing the vector later could move the
            // strings.
            std::vector<char*> cargv;
            for (auto& a : argv) cargv.push_back(a.data());
            cargv.push_back(nullptr);
            ::execv(cargv[0], cargv.data());
            ::_exit(121);
        }
        ::close(pipeFds[1]);
        ::usleep(200000);
        // read gives 0 only when the last write end is closed, so the parent had to close its own
        // first; else this loop would go on waiting after the program ends. The pause before it
        // gives the pipe time to fill.
        std::string out;
        char buffer[65536];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // 121 is the child's own status for an execv that failed.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(out.size(), text.size());
        EXPECT_TRUE(out == text);  // not printed: 400 kB
    }
}

// /dev/full opens like a file and fails each write with ENOSPC. Output this short may sit in a
// buffer until the end, so the failure may come only at the last flush, and it must still reach
// the exit status.
TEST(Cli, FailingStandardOutputIsAnErrorNotACrash) {
    const std::string privet = kData + "/koi/privet.txt";
    for (const char* verb : {"view", "hex", "stats"}) {
        SCOPED_TRACE(verb);
        Outcome o = RunCli({verb, privet}, {.stdoutPath = "/dev/full"});
        EXPECT_EQ(o.status, 1);
        EXPECT_TRUE(o.err.starts_with("perekod-cli: ")) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    Outcome convert =
        RunCli({"convert", "--to", "win", "-o", "-", privet}, {.stdoutPath = "/dev/full"});
    EXPECT_EQ(convert.status, 1);
    EXPECT_TRUE(convert.err.starts_with("perekod-cli: ")) << convert.err;
}

// ---------------------------------------------------------------------------------------------
// The codes of the table beyond the first five, as perekod-cli names and converts them.

// glibc iconv of a whole text that it can convert.
std::string Iconv(const char* from, const char* to, std::string in) {
    // iconv_open takes the target first, the reverse of this helper's order.
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
    // EXPECT lets the function go on, so a failed handle has to be turned away before iconv gets
    // it.
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // Room for the longest growth used here: one byte becomes at most three in UTF-8 or two in
    // UTF-16, and the 16 bytes over leave space for a byte order mark even with an empty input.
    std::string out(in.size() * 4 + 16, '\0');
    char* src = in.data();
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    // iconv moves src and dst on and counts the two remainders down. It gives -1 at a byte it
    // cannot convert, so a sample that does not fit the target code is reported as such below.
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    EXPECT_NE(r, static_cast<std::size_t>(-1)) << from << " to " << to;
    // dstLeft is what was not filled: 10 bytes in give a buffer of 56, and with 20 written 36 are
    // left, so 20 are kept.
    out.resize(out.size() - dstLeft);
    return out;
}

// Takes text with bare LF: a CR that is there already would be doubled. It works on bytes, so it
// fits the one-byte codes and UTF-8 but not UTF-16, where a line feed is two bytes.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The same Russian text, without Ё and ё (the DOS write flattens them), in KOI-8 and UTF-8.
TEST(Cli, ConvertGivesWhatIconvGives) {
    ScratchDir dir;
    const std::string koi = kData + "/koi/privet.txt";
    const std::string utf8 = kData + "/utf8/privet.txt";
    // An ASSERT: the cases take the two samples as one text, and would prove nothing if they had
    // drifted apart.
    ASSERT_EQ(ReadAll(utf8), Iconv("KOI8-R", "UTF-8", ReadAll(koi)));
    // iconv makes the ISO and Mac inputs from the UTF-8 sample, so the reading of these codes is
    // held against glibc and not against the program's own writing.
    const std::string iso = dir.write("privet.iso", Iconv("UTF-8", "ISO-8859-5", ReadAll(utf8)));
    const std::string mac = dir.write("privet.mac", Iconv("UTF-8", "MAC-CYRILLIC", ReadAll(utf8)));
    struct Case {
        const char* from;
        std::string input;
        const char* to;
        const char* iconvFrom;
        const char* iconvTo;
    };
    const Case cases[] = {
        {"koi", koi, "utf8", "KOI8-R", "UTF-8"},
        {"utf8", utf8, "dos", "UTF-8", "CP866"},
        {"utf8", utf8, "iso", "UTF-8", "ISO-8859-5"},
        {"utf8", utf8, "mac", "UTF-8", "MAC-CYRILLIC"},
        {"iso", iso, "utf8", "ISO-8859-5", "UTF-8"},
        {"mac", mac, "koi", "MAC-CYRILLIC", "KOI8-R"},
    };
    for (const auto& c : cases) {
        for (const char* lines : {"unix", "dos"}) {
            SCOPED_TRACE(std::string(c.from) + " to " + c.to + ", " + lines + " line ends");
            const std::string out = dir.file(std::string("out.") + c.to);
            Outcome o = RunCli(
                {"convert", "--from", c.from, "--to", c.to, "--lines", lines, "-o", out, c.input});
            EXPECT_EQ(o.status, 0) << o.err;
            // One line is the message that the file was written; a loss would add a second.
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
            const std::string want = Iconv(c.iconvFrom, c.iconvTo, ReadAll(c.input));
            EXPECT_EQ(ReadAll(out), std::string(lines) == "dos" ? WithCrLf(want) : want);
        }
    }
}

TEST(Cli, CodesByAlias) {
    ScratchDir dir;
    const std::string utf8 = kData + "/utf8/privet.txt";
    // The file is UTF-8, so a code such as koi misreads it; that does not matter, as each alias is
    // held against the same run with the code's short name. For utf-16 the file has no byte order
    // mark, and both runs must end alike, which is why the status is compared and not expected to
    // be 0.
    const std::pair<const char*, const char*> from[] = {
        {"UTF-8", "utf8"},         {"Windows-1251", "win"}, {"cp866", "dos"},   {"KOI8-R", "koi"},
        {"x-mac-cyrillic", "mac"}, {"ISO-8859-5", "iso"},   {"utf-16", "utf16"}};
    for (const auto& [alias, name] : from) {
        SCOPED_TRACE(std::string("--from ") + alias);
        Outcome byAlias = RunCli({"view", "--raw", "--from", alias, utf8});
        EXPECT_EQ(byAlias.status, RunCli({"view", "--raw", "--from", name, utf8}).status);
        EXPECT_EQ(byAlias.out, RunCli({"view", "--raw", "--from", name, utf8}).out);
    }
    const std::pair<const char*, const char*> to[] = {
        {"utf-8", "utf8"}, {"CP1251", "win"},         {"IBM866", "dos"},
        {"koi8-r", "koi"}, {"X-MAC-CYRILLIC", "mac"}, {"iso-8859-5", "iso"}};
    for (const auto& [alias, name] : to) {
        SCOPED_TRACE(std::string("--to ") + alias);
        const std::string a = dir.file("alias"), n = dir.file("name");
        EXPECT_EQ(RunCli({"convert", "--from", "utf8", "--to", alias, "-o", a, utf8}).status, 0);
        EXPECT_EQ(RunCli({"convert", "--from", "utf8", "--to", name, "-o", n, utf8}).status, 0);
        EXPECT_EQ(ReadAll(a), ReadAll(n));
    }
}

TEST(Cli, ByteOrderMarkWhenAsked) {
    ScratchDir dir;
    const std::string koi = kData + "/koi/privet.txt";
    const std::string out = dir.file("out");
    Outcome o = RunCli(
        {"convert", "--from", "koi", "--to", "utf8", "--bom", "--lines", "unix", "-o", out, koi});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadAll(out), "\xEF\xBB\xBF" + ReadAll(kData + "/utf8/privet.txt"));
}

// perekod-cli's default, the true rules, against glibc: each one-byte code's every printable byte
// into UTF-8 and back, UTF-16 of either order, UTF-8 through unchanged, and none of the classic
// limits on lines, hex offsets and counts.
TEST(Cli, TrueRulesByDefault) {
    ScratchDir dir;
    const std::string out = dir.file("out");
    // Each call overwrites the same target and returns its bytes. The check is an EXPECT because a
    // failed ASSERT returns without a value, which a lambda that returns a string cannot do.
    auto convert = [&](const char* from, const char* to, const std::string& input) {
        Outcome o = RunCli(
            {"convert", "--from", from, "--to", to, "--lines", "unix", "-o", out, input});
        EXPECT_EQ(o.status, 0) << o.err;
        return ReadAll(out);
    };

    const std::pair<const char*, const char*> oneByte[] = {
        {"win", "CP1251"}, {"dos", "CP866"}, {"koi", "KOI8-R"}, {"iso", "ISO-8859-5"},
        {"mac", "MAC-CYRILLIC"}};
    for (const auto& [code, iconvName] : oneByte) {
        SCOPED_TRACE(code);
        // Every byte from 0x20 up in lines of 32 but Windows-1251's 0x98, which glibc leaves free.
        std::string bytes;
        // b % 32 is 31 at 3F, 5F and so on to FF: seven lines of 32 bytes, 224 in all, or 223 for
        // Windows-1251.
        for (int b = 0x20; b < 0x100; ++b) {
            if (b != 0x98 || std::string_view(code) != "win") bytes += static_cast<char>(b);
            if (b % 32 == 31) bytes += '\n';
        }
        std::string utf8 = Iconv(iconvName, "UTF-8", bytes);
        // The one place where the Mac table parts from glibc's: 0xFF is the euro sign, as in
        // Apple's table since Mac OS 9; glibc still has the currency sign there.
        if (std::string_view(code) == "mac") utf8.replace(utf8.rfind("\u00A4"), 2, "\u20AC");
        EXPECT_EQ(convert(code, "utf8", dir.write("bytes", bytes)), utf8);
        EXPECT_EQ(convert("utf8", code, dir.write("bytes.utf8", utf8)), bytes);
    }

    const std::string signs = "«Ёлка» — № € ∞ ≤ ╔═╗ 😀 漢字\n";
    const std::string signsFile = dir.write("signs", signs);
    EXPECT_EQ(convert("utf8", "utf16", signsFile), Iconv("UTF-8", "UTF-16", signs));
    // iconv puts a byte order mark in front for UTF-16 but none for UTF-16BE, so FE FF is added by
    // hand here.
    EXPECT_EQ(convert("utf8", "utf16be", signsFile),
              "\xFE\xFF" + Iconv("UTF-8", "UTF-16BE", signs));
    EXPECT_EQ(convert("utf8", "utf8", signsFile), signs);

    // With no --from the bytes are read as Windows-1251: E6 is ж, so the view is one line of 5000
    // letters, 10,000 bytes and a line feed.
    const std::string longLine = dir.write("long", std::string(5000, '\xE6') + "\n");
    Outcome view = RunCli({"view", longLine});
    EXPECT_EQ(view.status, 0) << view.err;
    EXPECT_EQ(view.out, Utf8(std::string(5000, '\xE6')) + "\n");

    // 20,000,000 zero bytes, a hole of a file: no text, yet the hex view holds every byte. The
    // rows go to a file, as they are 100 MB.
    const std::string zeros = dir.write("zeros", "");
    std::filesystem::resize_file(zeros, 20000000);
    const std::string rows = dir.file("rows");
    Outcome hex = RunCli({"hex", zeros}, {.stdoutPath = rows});
    EXPECT_EQ(hex.status, 3) << hex.err;
    std::ifstream in(rows, std::ios::binary | std::ios::ate);
    const auto rowsSize = static_cast<std::int64_t>(in.tellg());
    std::string tail(200, '\0');
    in.seekg(rowsSize - 200);
    in.read(tail.data(), 200);
    // The tail ends in a line feed at index 199; searching back from 198 finds the one before the
    // last row, and the row starts after it.
    const std::string last = tail.substr(tail.rfind('\n', 198) + 1);
    // 20,000,000 / 16 is 1,250,000 rows, so the last one starts at 1,249,999 * 16 = 19,999,984,
    // which is 1312CF0 in hex.
    EXPECT_TRUE(last.starts_with("01312CF0 :  00 00 00 00 ")) << last;
    // With rows of one length the size of the output is the last row's times the count of rows,
    // which shows that none is missing without reading 100 MB.
    EXPECT_EQ(rowsSize, static_cast<std::int64_t>(last.size()) * (20000000 / 16));

    Outcome stats = RunCli({"stats", dir.write("j", std::string(12345, 'J') + "\n")});
    EXPECT_EQ(stats.status, 0) << stats.err;
    EXPECT_NE(stats.out.find("J 4A : 12345"), std::string::npos) << stats.out;
}

TEST(Cli, ReadLossesAreOneLineOnStandardError) {
    ScratchDir dir;
    // ∞ is well-formed UTF-8 but has no place in Windows-1251, and FF cannot occur in UTF-8 at
    // all: one of each kind of loss. By the classic rules both become a question mark and both are
    // counted.
    const std::string path = dir.write("lossy.txt", "a∞b\n\xFF\n");
    Outcome o = RunCli({"view", "--classic", "--from", "utf8", path});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "a?b\n?\n");
    EXPECT_EQ(o.err, "perekod-cli: reading " + path +
                         ": 1 character without an equivalent in win (∞) lost, 1 ill-formed byte "
                         "(0xFF) lost; the first at line 1, column 2\n");
    // The true rules keep ∞; only the ill-formed byte is told, as one U+FFFD.
    o = RunCli({"view", "--from", "utf8", path});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "a∞b\n\uFFFD\n");
    EXPECT_EQ(o.err, "perekod-cli: reading " + path +
                         ": 1 ill-formed byte (0xFF) lost; the first at line 2, column 1\n");

    // A file that is not UTF-16 to this program is a failure, told once.
    const std::string noMark = dir.write("no-mark.txt", "a\0b\0"s);
    Outcome utf16 = RunCli({"view", "--from", "utf16", noMark});
    EXPECT_EQ(utf16.status, 1);
    EXPECT_EQ(utf16.out, "");
    EXPECT_EQ(utf16.err, engine::MessageToUtf8(engine::NoByteOrderMarkNotice(noMark)) + "\n");
}

// ---------------------------------------------------------------------------------------------
// Losses: told on one line of standard error; --strict makes them an error that writes nothing.

// Windows-1251: "Цитата:" and "«Война и мир» — том №2", with CR LF.
const std::string kSigns = kData + "/loss/win_quotes_dash_numero.txt";

TEST(Cli, ConvertTellsItsLossesOnOneLine) {
    ScratchDir dir;
    const std::string out = dir.file("out.dos");
    struct Case {
        std::vector<std::string> options;
        std::string lossLine;
    };
    const Case cases[] = {
        {{"--classic"},
         "4 characters without an equivalent in dos (« » — №) lost; the first at line 2, "
         "column 1"},
        {{},
         "3 characters written as a look-alike in dos (« » —) replaced; the first at line 2, "
         "column 1"},
        {{"--exact"},
         "3 characters written as a look-alike in dos (« » —) replaced; the first at line 2, "
         "column 1"},
    };
    // The runs share one target, so after the loop it holds what the last row, --exact, wrote; the
    // byte checks below rest on that order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "by default" : c.options[0]);
        std::vector<std::string> args = {"convert", "--to", "dos", "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(kSigns);
        Outcome o = RunCli(args);
        EXPECT_EQ(o.status, 0) << o.err;
        ASSERT_TRUE(std::filesystem::exists(out));
        // The window's "written" message, then the losses on one line.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << o.err;
        EXPECT_TRUE(o.err.ends_with("\nperekod-cli: writing " + out + ": " + c.lossLine + "\n"))
            << o.err;
    }
    // Exactly: № has its DOS byte, the quotation marks and the dash their stand-ins.
    EXPECT_EQ(ReadAll(out), Iconv("UTF-8", "CP866", "Цитата:\r\n\"Война и мир\" - том №2\r\n"));
    // Byte 29 is №: the first line with its CR LF takes bytes 0 to 8, the quoted title 9 to 21,
    // the dash with its spaces 22 to 24, том 25 to 27 and a space 28. FC is the sign's byte in
    // CP866.
    EXPECT_EQ(static_cast<std::uint8_t>(ReadAll(out).at(29)), 0xFC);

    // A report that cannot reach the user fails the run; the file is written all the same.
    std::filesystem::remove(out);
    Outcome unsaid = RunCli({"convert", "--to", "dos", "-o", out, kSigns}, {.stderrPath = "/dev/full"});
    EXPECT_EQ(unsaid.status, 1);
    EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(Cli, StrictWritesNothingOnALoss) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool targetExists;
        int status;
        const char* errStart;  // of its one line on standard error; null: the write succeeds
    };
    // The signs file is Windows-1251, so the fourth row, reading it as UTF-8, loses bytes in the
    // read and its message begins with reading; the three before it lose on the way out. UTF-8 can
    // hold all the signs, so the last row is the one that writes.
    const Case cases[] = {
        {"a sign DOS lacks", {"--to", "dos"}, false, 4, "perekod-cli: writing "},
        {"a stand-in is a loss too", {"--to", "dos", "--exact"}, false, 4, "perekod-cli: writing "},
        {"the target keeps its content", {"--to", "dos"}, true, 4, "perekod-cli: writing "},
        {"a loss of the read", {"--from", "utf8", "--to", "win"}, false, 4, "perekod-cli: reading "},
        {"nothing lost", {"--to", "utf8"}, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string out = dir.file("out");
        if (c.targetExists) dir.write("out", "old content");
        std::vector<std::string> args = {"convert", "--strict", "-o", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(kSigns);
        Outcome o = RunCli(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        if (!c.errStart) {
            EXPECT_EQ(ReadAll(out), Iconv("CP1251", "UTF-8", ReadAll(kSigns)));
            continue;
        }
        EXPECT_TRUE(o.err.starts_with(c.errStart)) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        // No file appears, not even a temporary one; an old one stays as it was.
        EXPECT_EQ(dir.entries(),
                  c.targetExists ? std::vector<std::string>{"out"} : std::vector<std::string>{});
        if (c.targetExists) {
            EXPECT_EQ(ReadAll(out), "old content");
        }
    }
}

TEST(Cli, StrictPutsNothingOnStandardOutput) {
    Outcome o = RunCli({"convert", "--strict", "--to", "koi", "-o", "-", kSigns});
    EXPECT_EQ(o.status, 4);
    // What has gone out to a pipe cannot be taken back, so the losses have to be known before the
    // first byte is written.
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(o.err.ends_with("; nothing was written (--strict)\n")) << o.err;
}

TEST(Cli, ViewIsStrictAboutTheReadOnly) {
    struct Case {
        const char* from;
        bool strict;
        int status;
    };
    // A view writes no file, so --strict has only the read's losses to judge, and it changes the
    // status alone.
    const Case cases[] = {
        {"utf8", true, 4},  // not UTF-8: ill-formed bytes
        {"utf8", false, 0},
        {"win", true, 0},  // nothing is lost
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.strict ? ", strict" : ""));
        std::vector<std::string> args = {"view", "--from", c.from, kSigns};
        if (c.strict) args.insert(args.begin() + 1, "--strict");
        Outcome o = RunCli(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        // The lines are shown either way, the losses told on one line.
        EXPECT_EQ(o.out, RunCli({"view", "--from", c.from, kSigns}).out);
        EXPECT_FALSE(o.out.empty());
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), std::string(c.from) == "utf8")
            << o.err;
    }
}

TEST(Cli, VersionGoesToStdoutWithStatus0) {
    Outcome o = RunCli({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(std::regex_match(o.out, std::regex("perekod-cli [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << o.out;
    EXPECT_EQ(o.err, "");
}

// Scripts (bench/detect_eval.py) take the codes from here: each row of the table in its order,
// with names iconv knows and its family's first code.
TEST(Cli, ListCodesPrintsTheTableOfCodes) {
    Outcome o = RunCli({"--list-codes"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    std::istringstream lines(o.out);
    std::string line;
    std::size_t row = 0;
    for (; std::getline(lines, line); ++row) {
        // Six fields parted by tabs. Checked here are the name (0), iconv's name or a hyphen (1),
        // the family's code (2), and r and w for what the program can read and write (4). getline
        // gives no field for an empty end of a line, so a row with an empty last field would count
        // as five.
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        ASSERT_EQ(fields.size(), 6u) << line;
        // More rows than AllCodes() has must stop the test here, before the index below goes past
        // the end.
        ASSERT_LT(row, engine::AllCodes().size()) << line;
        const engine::CodeInfo& c = engine::AllCodes()[row];
        EXPECT_EQ(fields[0], c.name);
        EXPECT_EQ(engine::FindCode(fields[2]), c.family) << line;
        EXPECT_EQ(fields[4], std::string(c.readable() ? "r" : "") + (c.writable() ? "w" : ""));
        if (fields[1] != "-") {
            iconv_t cd = ::iconv_open("UTF-8", fields[1].c_str());
            EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << line;
            if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
        }
    }
    // Rows are matched by position, so fewer lines than codes would pass the loop unseen.
    EXPECT_EQ(row, engine::AllCodes().size());
}

// ---------------------------------------------------------------------------------------------
// Detection.

TEST(Cli, DetectPrintsTheBestCodeOfEachFile) {
    ScratchDir dir;
    const std::string koi = kData + "/koi/privet.txt";
    const std::string lat = kData + "/latin/zhuk.txt";
    const std::string besm = kData + "/besm/runs.txt";
    std::string noise;
    for (int i = 0; i < 2000; ++i) noise += static_cast<char>((i * 7919 + i / 3) % 256);
    const std::string binary = dir.write("noise.bin", noise);
    const std::string empty = dir.write("empty.txt", "");
    const std::string missing = dir.file("missing.txt");

    Outcome one = RunCli({"detect", koi});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, "koi\n");
    EXPECT_EQ(one.err, "");

    // Several files: each line names its file; a binary one gives 3, one that cannot be read 1,
    // and the others are still told.
    Outcome several = RunCli({"detect", koi, lat, besm, binary});
    EXPECT_EQ(several.status, 3);
    // A single file gets its code alone; with two or more arguments a name and a tab come first.
    // That goes by the arguments and not by the lines printed, as the run with the empty file
    // shows: one line, still named.
    EXPECT_EQ(several.out, koi + "\tkoi\n" + lat + "\tlat\n" + besm + "\tbesm\n" + binary +
                               "\tbinary\n");
    // An empty file has no code to tell: it is named, as view names it, and gives 1.
    Outcome withEmpty = RunCli({"detect", koi, empty});
    EXPECT_EQ(withEmpty.status, 1);
    EXPECT_EQ(withEmpty.out, koi + "\tkoi\n");
    EXPECT_EQ(withEmpty.err, Utf8("Файл "_w) + empty + Utf8(" пустой!"_w) + "\n");
    Outcome withMissing = RunCli({"detect", missing, koi, binary});
    EXPECT_EQ(withMissing.status, 1);
    EXPECT_EQ(withMissing.out, koi + "\tkoi\n" + binary + "\tbinary\n");
    EXPECT_EQ(withMissing.err, Utf8("Увы, не могу открыть файл "_w) + missing +
                                   "\nperekod-cli: No such file or directory\n");
}

TEST(Cli, DetectAllRanksEveryCandidate) {
    const std::string koi = kData + "/koi/privet.txt";
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "two files" : "one file");
        Outcome o =
            several ? RunCli({"detect", "--all", koi, koi}) : RunCli({"detect", "--all", koi});
        EXPECT_EQ(o.status, 0);
        std::vector<std::string> names;
        std::size_t start = 0;
        for (std::size_t nl; (nl = o.out.find('\n', start)) != std::string::npos; start = nl + 1) {
            std::string line = o.out.substr(start, nl - start);
            if (several) {
                ASSERT_TRUE(line.starts_with(koi + "\t")) << line;
                line = line.substr(koi.size() + 1);
            }
            // name, tab, a score of two decimals from 0 to 1, tab, a few words.
            const std::size_t tab = line.find('\t');
            ASSERT_NE(tab, std::string::npos) << line;
            // In a line of koi, tab, 0.97, tab and words, the first tab is at 3, the score at 4 to
            // 7, the second tab at 8, which is tab + 5, and the words start at 9. A size over tab
            // + 6 thus means at least one character of them.
            const std::string score = line.substr(tab + 1, 4);
            EXPECT_TRUE(score.size() == 4 && score[1] == '.' &&
                        (score[0] == '0' || score == "1.00"))
                << line;
            EXPECT_EQ(line[tab + 5], '\t') << line;
            EXPECT_GT(line.size(), tab + 6) << line;
            names.push_back(line.substr(0, tab));
        }
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), "koi");
        // Each of these codes is listed once for each file, however unlikely it is: two arguments,
        // here the same file twice, give two lines a code.
        for (const char* code : {"win", "dos", "koi", "lat", "besm", "utf8", "utf16", "iso", "mac"})
            EXPECT_EQ(std::count(names.begin(), names.end(), code), several ? 2 : 1) << code;
    }
}

// ---------------------------------------------------------------------------------------------
// Repair of text read in the wrong code.

TEST(Cli, RepairUndoesAMisreadingAndNamesIt) {
    ScratchDir dir;
    // UTF-8 taken for Windows-1251 and saved as UTF-8 again: П is D0 9F, and these two bytes are Р
    // and џ in Windows-1251, so each Russian letter has become two characters.
    const std::string damaged =
        dir.write("damaged.txt", "РџСЂРёРІРµС‚, РјРёСЂ!\nР’С‚РѕСЂР°СЏ СЃС‚СЂРѕРєР°.\n");
    const std::string clean = dir.write("clean.txt", "Привет, мир!\r\nHello.\r\n");
    Outcome o = RunCli({"repair", damaged});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Привет, мир!\nВторая строка.\n");
    EXPECT_EQ(o.err, "perekod-cli: " + damaged + ": utf8 read as win, saved as utf8\n");

    // A clean text comes out as it was, line ends and all.
    o = RunCli({"repair", "--strict", clean});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Привет, мир!\r\nHello.\r\n");
    EXPECT_EQ(o.err, "perekod-cli: " + clean + ": nothing to repair\n");

    // -o writes the file; several files follow one another; one that is missing gives 1.
    const std::string out = dir.file("out.txt");
    o = RunCli({"repair", "-o", out, damaged});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(ReadAll(out), "Привет, мир!\nВторая строка.\n");
    // The missing file sets the status, yet the files on both sides of it are repaired and follow
    // each other with nothing between.
    o = RunCli({"repair", damaged, dir.file("missing"), clean});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "Привет, мир!\nВторая строка.\nПривет, мир!\r\nHello.\r\n");
    EXPECT_EQ(RunCli({"repair", "-o", out, damaged, clean}).status, 2);
    EXPECT_EQ(RunCli({"repair", "--all", damaged}).status, 2);

    // detect --all puts the repair above the plain readings.
    o = RunCli({"detect", "--all", damaged});
    EXPECT_TRUE(o.out.starts_with("repair\tcertain\tutf8 read as win, saved as utf8\nutf8\t"))
        << o.out;
    EXPECT_EQ(RunCli({"detect", "--all", clean}).out.find("repair"), std::string::npos);
}

// Damage in the start that the rest of the text cannot have: left as it was, and under --strict
// that is exit status 4.
TEST(Cli, RepairThatDoesNotFitTheWholeTextIsNotCertain) {
    ScratchDir dir;
    std::string text;
    while (text.size() < 80000) text += "РџСЂРёРІРµС‚, РјРёСЂ!\n";
    // Ĳ is not in Windows-1251, so it cannot have come from a misreading in that code, which
    // contradicts the repair that fits the 80,000 bytes before it.
    text += "Ĳ\n";
    const std::string file = dir.write("long.txt", text);
    Outcome o = RunCli({"repair", file});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, text);
    EXPECT_NE(o.err.find("but not in the rest"), std::string::npos) << o.err;
    EXPECT_EQ(RunCli({"repair", "--strict", file}).status, 4);
}

// A character lost on the way is filled by a guess: the text comes out whole, stderr says so,
// and --strict takes it as not certain.
TEST(Cli, RepairSaysWhatItGuessed) {
    ScratchDir dir;
    // П is D0 9F in UTF-8, which KOI-8 shows as п and ÷. The file has a blank where ÷ was, so the
    // second byte is gone and П has to be guessed; the other letters still have both of theirs.
    const std::string file = dir.write("lost.txt", "п я─п╦п╡п╣я┌\n");
    Outcome o = RunCli({"repair", file});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Привет\n");
    EXPECT_EQ(o.err, "perekod-cli: " + file +
                         ": utf8 read as koi, saved as utf8 (not certain: 1 lost character guessed)\n");
    EXPECT_EQ(RunCli({"repair", "--strict", file}).status, 4);
}

// --from auto writes nothing on a guess that is not certain (exit status 4), in place, into a
// folder or to -o; --force, or a code named, writes it.
TEST(Cli, FromAutoWritesNothingWhenNotCertain) {
    ScratchDir dir;
    // The letters а to ю have the same bytes in Mac and in Windows-1251, so of these eight letters
    // only the first, 93, tells the two apart: У in Mac, a quotation mark in Windows-1251. That is
    // too little to be certain, and win comes out as the runner-up.
    const std::string mac = "\x93\xE3\xEE\xEB \xF2\xE5\xED\xE8\n";  // "Угол тени" in Mac
    struct Case {
        std::vector<std::string> where;
        std::string written;  // the file the write would make
    };
    const std::string file = dir.write("short.txt", mac);
    const Case cases[] = {
        {{"--in-place", file}, file},
        {{"-o", dir.file("out.txt"), file}, dir.file("out.txt")},
        {{"-d", dir.file("folder"), file}, dir.file("folder") + "/short.txt"},
    };
    std::filesystem::create_directory(dir.file("folder"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        std::vector<std::string> args = {"convert", "--from", "auto", "--to", "utf8"};
        args.insert(args.end(), c.where.begin(), c.where.end());
        const Outcome o = RunCli(args);
        EXPECT_EQ(o.status, 4);
        EXPECT_NE(o.err.find("the code is not certain (detected mac"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("runner-up win"), std::string::npos) << o.err;
        EXPECT_EQ(ReadAll(file), mac);
        if (c.written != file) {
            EXPECT_FALSE(std::filesystem::exists(c.written));
        }
    }
    // This run comes last because it does replace the file: the cases before it need the old
    // bytes.
    const Outcome forced =
        RunCli({"convert", "--from", "auto", "--force", "--to", "utf8", "--lines", "unix",
                "--in-place", file});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadAll(file), "Угол тени\n");
}

TEST(Cli, FromAutoReadsInTheDetectedCodeAndSaysWhich) {
    ScratchDir dir;
    const std::string koi = kData + "/koi/privet.txt";
    const std::string expected = ReadAll(kData + "/koi/privet.view.txt");

    Outcome view = RunCli({"view", "--from", "auto", koi});
    EXPECT_EQ(view.status, 0);
    EXPECT_EQ(view.out, expected);
    EXPECT_TRUE(view.err.starts_with("perekod-cli: reading " + koi + " in koi (detected koi "))
        << view.err;
    EXPECT_NE(view.err.find("; runner-up "), std::string::npos) << view.err;
    EXPECT_EQ(std::count(view.err.begin(), view.err.end(), '\n'), 1) << view.err;

    // A later --from wins over auto, as any repeated option does.
    EXPECT_EQ(RunCli({"view", "--from", "auto", "--from", "koi", koi}).err, "");

    const std::string out = dir.file("out.txt");
    Outcome convert =
        RunCli({"convert", "--from", "auto", "--to", "utf8", "--lines", "unix", "-o", out, koi});
    EXPECT_EQ(convert.status, 0) << convert.err;
    EXPECT_EQ(ReadAll(out), expected);

    Outcome missing = RunCli({"stats", "--from", "auto", dir.file("none")});
    EXPECT_EQ(missing.status, 1);
    // Both the detection and the read need the file, but it is told missing once.
    EXPECT_EQ(missing.err, Utf8("Увы, не могу открыть файл "_w) + dir.file("none") +
                               "\nperekod-cli: No such file or directory\n");
}

// --from auto with --unpack ranks the text the read unpacks, as the window does, not the packed
// bytes: a text in base64 or quoted-printable is read and converted in its own code.
TEST(Cli, FromAutoRanksTheUnpackedText) {
    ScratchDir dir;
    for (engine::Code code : {engine::Code::Koi8, engine::Code::Windows, engine::Code::Dos})
        for (const char* unpack : {"base64", "qp"}) {
            const std::string name(engine::CodeOf(code).name);
            SCOPED_TRACE(name + ", " + unpack);
            const engine::Unpacking unpacking = unpack == std::string("qp")
                                                    ? engine::Unpacking::QuotedPrintable
                                                    : engine::Unpacking::Base64;
            const std::string file = dir.write(
                name + "." + unpack,
                engine::testing::Packed(engine::testing::ProseIn(code, 400), unpacking));
            // The run with the code named is the yardstick: an auto run must print the same text
            // and differ only in the line that says what was detected. An ASSERT, since a failed
            // yardstick would prove nothing.
            const Outcome told = RunCli({"view", "--unpack", unpack, "--from", name, file});
            ASSERT_EQ(told.status, 0) << told.err;
            const Outcome view = RunCli({"view", "--unpack", unpack, "--from", "auto", file});
            EXPECT_EQ(view.status, 0);
            EXPECT_EQ(view.out, told.out);
            EXPECT_TRUE(view.err.starts_with("perekod-cli: reading " + file + " in " + name +
                                             " (detected " + name + " "))
                << view.err;
            const Outcome convert = RunCli({"convert", "--unpack", unpack, "--from", "auto",
                                            "--to", "utf8", "-o", "-", file});
            EXPECT_EQ(convert.status, 0) << convert.err;
            EXPECT_EQ(convert.out, RunCli({"convert", "--unpack", unpack, "--from", name, "--to",
                                           "utf8", "-o", "-", file})
                                       .out);
        }
}

// What `cat FILE | perekod-cli view OPTIONS /dev/stdin` prints, its standard error into ERR; the
// run must succeed.
std::string ViewOfPipe(const std::string& file, const std::string& options, const std::string& err) {
    // The shell splits options into words, while file and err stand in single quotes and so must
    // hold none themselves. /dev/stdin is given as the FILE, so the program opens a pipe by name,
    // which it cannot go back in.
    const std::string command = "cat '" + file + "' | '" + RECODE_CLI + "' view " + options +
                                " /dev/stdin 2>'" + err + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe) return {};
    std::string out;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // A pipeline's status is that of its last command, so this is the program's; a cat that failed
    // would show as missing text.
    EXPECT_EQ(::pclose(pipe), 0);
    return out;
}

TEST(Cli, FromAutoReadsAStreamOnce) {
    // The detector's first block is handed to the read: nothing of the pipe is lost.
    ScratchDir dir;
    std::string text;
    while (text.size() < 600000) text += ReadAll(kData + "/koi/privet.txt");
    const std::string path = dir.write("big.koi", text);
    const std::string out = ViewOfPipe(path, "--raw --from auto", dir.file("err"));
    // --raw gives one Windows-1251 byte for each KOI-8 byte, and LF stays as it is, so the
    // expected text has the input's length; a lost or repeated block shows in the two sizes when
    // the comparison fails.
    std::string expected;
    for (char c : text)
        expected += static_cast<char>(engine::KoiToWin(static_cast<std::uint8_t>(c)));
    EXPECT_TRUE(out == expected) << out.size() << " bytes, " << expected.size() << " expected";
    EXPECT_TRUE(ReadAll(dir.file("err")).starts_with("perekod-cli: reading /dev/stdin in koi"));
}

// --from auto-lines: each run of lines in its code, the runs on standard error; a pipe is read
// once; a file in one code comes out as with --from auto, report and all.
TEST(Cli, FromAutoLinesReadsEachRunInItsCodeAndNamesThem) {
    ScratchDir dir;
    const std::string_view koi = "Съешь же этих мягких французских булок, да выпей чаю."_w;
    const std::string_view win = "Широкая электрификация южных губерний даст мощный толчок."_w;
    std::string bytes, expected;
    // Adds the same line to both sides: to bytes in the given code, by its table, which is indexed
    // by the Windows-1251 byte, and to expected as UTF-8. The cast to an unsigned byte keeps a
    // letter above 7F from becoming a negative index.
    auto put = [&](engine::Code code, std::string_view windows, int times) {
        const auto& table = engine::CodeOf(code).writeTable->bytes;
        for (int i = 0; i < times; ++i) {
            for (char c : windows) bytes += static_cast<char>(table[static_cast<std::uint8_t>(c)]);
            bytes += '\n';
            expected += Utf8(windows) + "\n";
        }
    };
    put(engine::Code::Koi8, koi, 4);
    put(engine::Code::Windows, win, 3);
    const std::string file = dir.write("mixed.txt", bytes);
    for (const char* rules : {"--exact", "--classic"}) {
        Outcome view = RunCli({"view", rules, "--from", "auto-lines", file});
        EXPECT_EQ(view.status, 0);
        EXPECT_EQ(view.out, expected);
        EXPECT_EQ(view.err, "perekod-cli: reading " + file + " line by line: lines 1-4: koi; 5-7: win\n");
    }

    EXPECT_EQ(ViewOfPipe(file, "--from auto-lines", dir.file("err")), expected);
    EXPECT_EQ(ReadAll(dir.file("err")),
              "perekod-cli: reading /dev/stdin line by line: lines 1-4: koi; 5-7: win\n");

    const std::string one = kData + "/koi/privet.txt";
    const std::string converted = dir.file("one.txt"), byLines = dir.file("lines.txt");
    const Outcome whole = RunCli({"convert", "--from", "auto", "--to", "win", "-o", converted, one});
    const Outcome lines = RunCli({"convert", "--from", "auto-lines", "--to", "win", "-o", byLines, one});
    EXPECT_EQ(lines.status, whole.status);
    EXPECT_EQ(ReadAll(byLines), ReadAll(converted));
    // Only the first line of each report is compared: it tells of the input, while the next one
    // names the target, which differs between the two runs.
    EXPECT_EQ(lines.err.substr(0, lines.err.find('\n')), whole.err.substr(0, whole.err.find('\n')));
}

}  // namespace
