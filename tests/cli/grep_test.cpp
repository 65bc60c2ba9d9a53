// perekod-cli grep: a phrase found in files of every code, with grep's options, outputs and exit
// statuses.

#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_cli.h"

namespace {

namespace fs = std::filesystem;
using cli_testing::Outcome;
using cli_testing::ReadAll;
using cli_testing::RunCli;
using cli_testing::ScratchDir;

const std::string kWords = std::string(TEST_DATA_DIR) + "/grep/words.txt";

std::string Put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// `utf8` in the code iconv knows as `code`.
std::string InCode(const std::string& utf8, const char* code) {
    iconv_t cd = ::iconv_open(code, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << code;
    std::string out(utf8.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(::iconv(cd, &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1)) << code;
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The six codes an archive of Russian text mixes, by perekod-cli's name and iconv's.
struct CodeCase {
    const char* name;
    const char* iconv;
};
constexpr CodeCase kCodes[] = {{"koi", "KOI8-R"},   {"dos", "CP866"},    {"win", "CP1251"},
                               {"utf8", "UTF-8"},   {"iso", "ISO-8859-5"}, {"mac", "MAC-CYRILLIC"}};

// The same twenty lines in each code, searched at once: each file read in the code the
// detector finds, each line found by the case, Ё and whole-word rules, the same lines in every
// code, each shown in UTF-8 as the original has it.
TEST(Grep, EachCodeCaseYoAndWholeWords) {
    ScratchDir dir;
    const std::string text = ReadAll(kWords);
    const std::vector<std::string> original = Lines(text);
    std::vector<std::string> files;
    for (const CodeCase& c : kCodes)
        files.push_back(Put(dir.file(std::string("words.") + c.name), InCode(text, c.iconv)));
    struct Case {
        std::vector<std::string> options;
        std::set<int> lines;
    };
    const Case cases[] = {
        {{"елк"}, {3}},
        {{"-i", "елк"}, {2, 3, 4}},
        {{"-i", "--yo", "елк"}, {3, 4}},
        {{"-i", "--yo", "ёлк"}, {2}},
        {{"-i", "ёлк"}, {2, 3, 4}},
        {{"ёлк"}, {3}},
        {{"--yo", "Ёлк"}, {2}},
        {{"-w", "-i", "дом"}, {5, 8}},
        {{"-wi", "дом"}, {5, 8}},
        {{"-w", "дом"}, {5}},
        {{"-i", "дом"}, {5, 6, 7, 8}},
        {{"Дом"}, {6}},
        {{"-w", "ДОМ"}, {8}},
        {{"-w", "До"}, {}},
        {{"-e", "Дом", "-e", "елк"}, {3, 6}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& o : c.options) shown += o + " ";
        SCOPED_TRACE(shown);
        std::vector<std::string> args = {"grep", "--code"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), files.begin(), files.end());
        const Outcome o = RunCli(args);
        EXPECT_EQ(o.status, c.lines.empty() ? 1 : 0) << o.err;
        EXPECT_EQ(o.err, "");
        std::set<std::string> want, got;
        for (std::size_t k = 0; k < files.size(); ++k)
            for (int line : c.lines)
                want.insert(files[k] + ":" + kCodes[k].name + ":" + std::to_string(line) + ":" +
                            original[static_cast<std::size_t>(line - 1)]);
        for (const std::string& line : Lines(o.out)) got.insert(line);
        EXPECT_EQ(got, want);
    }
}

// What grep prints: FILE:LINE:TEXT with more than one file, LINE:TEXT with one; -H and -h
// force either; -l the files with a match; -c the count of each file.
TEST(Grep, Outputs) {
    ScratchDir dir;
    const std::string koi = Put(dir.file("a.koi"), InCode(ReadAll(kWords), "KOI8-R"));
    const std::string none = Put(dir.file("b.txt"), "nothing here\nat all\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"-w", "дом", koi}, "5:Новый дом построен у самой реки.\n"},
        {{"-H", "-w", "дом", koi}, koi + ":5:Новый дом построен у самой реки.\n"},
        {{"-n", "-w", "дом", koi, none}, koi + ":5:Новый дом построен у самой реки.\n"},
        {{"-h", "-w", "дом", koi, none}, "5:Новый дом построен у самой реки.\n"},
        {{"-l", "-i", "дом", koi, none}, koi + "\n"},
        {{"-c", "-i", "дом", koi, none}, koi + ":4\n" + none + ":0\n"},
        {{"-c", "-h", "-i", "дом", koi}, "4\n"},
        {{"-c", "--code", "-i", "дом", koi}, "koi:4\n"},
        {{"-F", "-i", "here", none}, "1:nothing here\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = {"grep"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = RunCli(args);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(o.status, 0);
    }
}

// 0 found, 1 nothing found, 2 an error: a file that cannot be read is one, even beside a match;
// a command line grep cannot take is one.
TEST(Grep, ExitStatuses) {
    ScratchDir dir;
    const std::string text = Put(dir.file("a.txt"), "один\nдва\n");
    const std::string missing = dir.file("missing.txt");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // a part of what stderr says
    };
    const Case cases[] = {
        {{"два", text}, 0, ""},
        {{"три", text}, 1, ""},
        {{"два", text, missing}, 2, "missing.txt"},
        {{"два"}, 2, "missing FILE"},
        {{}, 2, "missing PATTERN"},
        {{"-e", "", text}, 2, "PATTERN is empty"},
        {{"-x", "два", text}, 2, "unknown option -x"},
        {{"-l", "-c", "два", text}, 2, "-l and -c"},
        {{"--from", "nosuch", "два", text}, 2, "invalid value 'nosuch' for --from"},
        {{"-j", "0", "два", text}, 2, "for -j"},
        {{"два", dir.path()}, 2, "is a folder (-r walks folders)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"grep"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome o = RunCli(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        if (c.err.empty())
            EXPECT_EQ(o.err, "");
        else
            EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
}

// A binary file is skipped, though its bytes hold the word; -v says so.
TEST(Grep, BinarySkipped) {
    ScratchDir dir;
    std::string bytes = "дом\n";
    for (int i = 0; i < 4000; ++i) bytes += static_cast<char>(i % 7 == 0 ? 0 : i % 31);
    const std::string binary = Put(dir.file("data.bin"), bytes);
    Outcome o = RunCli({"grep", "дом", binary});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    o = RunCli({"grep", "-v", "дом", binary});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("data.bin: not a text, skipped"), std::string::npos) << o.err;
}

// -r walks folders in name order; a link met in a folder is not followed (it could lead out of
// the tree), a FILE given as a link is; -j 2 gives what -j 1 does, in the same order.
TEST(Grep, WalksFoldersWithoutFollowingLinks) {
    ScratchDir dir;
    const std::string koi = InCode(ReadAll(kWords), "KOI8-R");
    const std::string outside = Put(dir.file("outside/far.txt"), "дом вне дерева\n");
    Put(dir.file("tree/b.koi"), koi);
    Put(dir.file("tree/sub/a.txt"), "и тут дом\n");
    fs::create_symlink(outside, dir.file("tree/link.txt"));
    fs::create_symlink(dir.file("outside"), dir.file("tree/folder-link"));
    const std::string tree = dir.file("tree");
    const std::string want = tree + "/b.koi:5:Новый дом построен у самой реки.\n" + tree +
                             "/sub/a.txt:1:и тут дом\n";
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const Outcome o = RunCli({"grep", "-r", "-w", "-j", jobs, "дом", tree});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, want);
        EXPECT_EQ(o.err, "");
    }
    const Outcome given = RunCli({"grep", "дом", dir.file("tree/link.txt")});
    EXPECT_EQ(given.out, "1:дом вне дерева\n");
    const Outcome v = RunCli({"grep", "-rv", "дом", tree});
    EXPECT_NE(v.err.find("link.txt: skipped: a symbolic link"), std::string::npos) << v.err;
}

// --from forces a code; auto-lines reads each run of lines in its own and --code names the run's
// code for each line; -v names a file read with an unsure code or with losses.
TEST(Grep, CodesGivenAndByLines) {
    ScratchDir dir;
    const std::string text = ReadAll(kWords);
    const std::string koi = Put(dir.file("a.koi"), InCode(text, "KOI8-R"));
    Outcome o = RunCli({"grep", "--from", "win", "-i", "дом", koi});
    EXPECT_EQ(o.status, 1) << o.out;
    o = RunCli({"grep", "--from", "koi", "--code", "-w", "дом", koi});
    EXPECT_EQ(o.out, "koi:5:Новый дом построен у самой реки.\n");

    const std::vector<std::string> lines = Lines(text);
    std::string mixed;
    for (std::size_t k = 0; k < lines.size(); ++k)
        mixed += InCode(lines[k] + "\n", k < 10 ? "KOI8-R" : "CP1251");
    mixed += InCode("Дома у нас тепло и светло, и печка горит весь день.\n", "CP1251");
    const std::string both = Put(dir.file("mixed.txt"), mixed);
    o = RunCli({"grep", "--from", "auto-lines", "--code", "-i", "-w", "дома", both});
    EXPECT_EQ(o.out, "koi:7:Утром все ушли из дома очень рано.\n"
                     "win:21:Дома у нас тепло и светло, и печка горит весь день.\n")
        << o.err;
    o = RunCli({"grep", "-v", "--from", "auto-lines", "дом", both});
    EXPECT_NE(o.err.find("read line by line: lines 1-10: koi; 11-21: win"), std::string::npos)
        << o.err;

    const std::string lossy = Put(dir.file("lossy.txt"), "дом \xE2\x82\n");
    o = RunCli({"grep", "-v", "--from", "utf8", "дом", lossy});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.err.find("ill-formed"), std::string::npos) << o.err;
}

// --unpack mail searches the letter as the view shows it: a KOI-8 part's text in UTF-8.
TEST(Grep, Letters) {
    ScratchDir dir;
    const std::string letter =
        "From: a@b.c\nSubject: test\nMIME-Version: 1.0\n"
        "Content-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: base64\n\n" +
        std::string("7s/X2cogxM/NINUg0sXLyQ==\n");  // "Новый дом у реки" in KOI-8, Base64
    const std::string eml = Put(dir.file("a.eml"), letter);
    const Outcome o = RunCli({"grep", "--unpack", "mail", "-w", "дом", eml});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find(":Новый дом у реки"), std::string::npos) << o.out;
}

}  // namespace
