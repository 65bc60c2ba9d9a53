// perekod-cli convert over many files: -d DIR, --in-place, -r and -j, their statuses and summary.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cp1251.h"
#include "run_cli.h"

namespace {

namespace fs = std::filesystem;
using cli_testing::Outcome;
using cli_testing::ReadAll;
using cli_testing::RunCli;
using cli_testing::ScratchDir;
using engine::operator""_w;

const std::string kData = TEST_DATA_DIR;
const std::string kKoi = kData + "/koi/privet.txt";
const std::string kSigns = kData + "/loss/win_quotes_dash_numero.txt";

std::string Utf8(std::string_view cp1251) {
    return engine::Cp1251ToUtf8(cp1251);
}

// Bytes the not-a-text test stops at.
std::string Binary() {
    std::string bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>((i * 37 + 11) % 256 == 10 ? 0 : (i * 37 + 11) % 256);
    return bytes;
}

// What a single-file convert writes: the batch must write the same bytes.
std::string SingleConvert(const std::vector<std::string>& options, const std::string& in) {
    ScratchDir dir;
    std::vector<std::string> args = {"convert"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", dir.file("out"), in});
    Outcome o = RunCli(args);
    EXPECT_EQ(o.status, 0) << o.err;
    return ReadAll(dir.file("out"));
}

std::string Put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// tree/ holds two texts (one with a space in its name, one in a subfolder), a binary file, a
// link to nowhere (a link met in a folder is not followed) and a text whose target in DIR is
// read-only (which the program refuses to replace, root or not).
TEST(Batch, ATreeIntoAFolder) {
    ScratchDir dir;
    const std::string tree = dir.file("tree"), out = dir.file("out");
    const std::string text = ReadAll(kKoi);
    Put(tree + "/with space.txt", text);
    Put(tree + "/sub/a.txt", text);
    Put(tree + "/bin.dat", Binary());
    Put(tree + "/ro.txt", text);
    fs::create_symlink("nowhere", tree + "/dangling");
    const std::string readOnly = Put(out + "/tree/ro.txt", "keep me\n");
    ::chmod(readOnly.c_str(), 0444);

    const std::vector<std::string> options = {"--from", "koi", "--to", "win"};
    const std::string expected = SingleConvert(options, kKoi);
    std::vector<std::string> args = {"convert", "-d", out, "-r", "-j", "2", tree};
    args.insert(args.begin() + 1, options.begin(), options.end());
    Outcome o = RunCli(args);

    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    const std::string cannotOpen = Utf8("Увы, не могу открыть файл "_w);
    EXPECT_EQ(o.err,
              "perekod-cli: 2 of 5 files converted, 1 skipped as not text, 1 skipped as links or "
              "special files, 1 failed\n"
              "  " +
                  tree + "/bin.dat: skipped as not a text\n" + "    " +
                  Utf8("Мне почему-то кажется, что Ваш файл - не текстовый!"_w) + "\n" + "  " +
                  tree + "/dangling: skipped: a symbolic link, not followed in a folder\n" + "  " +
                  tree + "/ro.txt: failed\n" + "    " + cannotOpen + out + "/tree/ro.txt\n" +
                  "    perekod-cli: Permission denied\n");
    EXPECT_EQ(ReadAll(out + "/tree/with space.txt"), expected);
    EXPECT_EQ(ReadAll(out + "/tree/sub/a.txt"), expected);
    EXPECT_EQ(ReadAll(readOnly), "keep me\n");
    EXPECT_FALSE(fs::exists(out + "/tree/bin.dat"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(out + "/tree/dangling")));

    // --quiet: only the failures, as each one said it.
    args.push_back("--quiet");
    Outcome quiet = RunCli(args);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, cannotOpen + out + "/tree/ro.txt\nperekod-cli: Permission denied\n");
}

// The status is the worst of the files': a failure over a loss under --strict over not a text.
TEST(Batch, StatusIsTheWorstOfTheFiles) {
    ScratchDir dir;
    const std::string text = dir.write("text.txt", ReadAll(kKoi));
    const std::string binary = dir.write("binary.dat", Binary());
    const std::string lossy = dir.write("signs.txt", ReadAll(kSigns));
    const std::string missing = dir.file("missing.txt");
    const std::string folder = dir.file("folder");
    fs::create_directory(folder);
    struct Case {
        std::vector<std::string> files;
        int status;
    };
    const Case cases[] = {
        {{text}, 0},           {{text, binary}, 3}, {{binary, lossy, text}, 4},
        {{lossy, missing}, 1}, {{folder, text}, 1},  // a folder without -r
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.size());
        ScratchDir out;
        std::vector<std::string> args = {"convert", "--strict", "--to", "dos", "-d", out.file("")};
        args.insert(args.end(), c.files.begin(), c.files.end());
        Outcome o = RunCli(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        // Only a text that lost nothing is written.
        const bool textGiven = std::find(c.files.begin(), c.files.end(), text) != c.files.end();
        EXPECT_EQ(out.entries(),
                  textGiven ? std::vector<std::string>{"text.txt"} : std::vector<std::string>{});
    }
}

// Two files of one name would write one target: the second is not written.
TEST(Batch, OneOutputNameIsWrittenOnce) {
    ScratchDir dir;
    const std::string a = Put(dir.file("a/x.txt"), "first\n");
    const std::string b = Put(dir.file("b/x.txt"), "second\n");
    Outcome o = RunCli({"convert", "--to", "dos", "-d", dir.file("out"), a, b});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(ReadAll(dir.file("out/x.txt")), "first\r\n");
    EXPECT_NE(o.err.find(b + ": failed\n    perekod-cli: " + dir.file("out/x.txt") +
                         " is the output of " + a + " already; not written\n"),
              std::string::npos)
        << o.err;

    // In place, two spellings of one file: converted once, not twice.
    const std::string c = dir.write("c.txt", ReadAll(kKoi));
    Outcome twice =
        RunCli({"convert", "--from", "koi", "--to", "dos", "--in-place", c, dir.file("./c.txt")});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(ReadAll(c), SingleConvert({"--from", "koi", "--to", "dos"}, kKoi));
}

// A file whose new content cannot be written keeps its old one; the others are replaced.
TEST(Batch, InPlaceKeepsAFileWhoseWriteFails) {
    ScratchDir dir;
    std::string big;
    while (big.size() < 5000) big += ReadAll(kKoi);
    const std::string bigPath = dir.write("big.txt", big);
    const std::string smallPath = dir.write("small name.txt", ReadAll(kKoi));
    const std::vector<std::string> options = {"--from", "koi", "--to", "utf8"};
    const std::string expected = SingleConvert(options, kKoi);
    std::vector<std::string> args = {"convert", "--in-place", "-j", "2", bigPath, smallPath};
    args.insert(args.begin() + 1, options.begin(), options.end());
    Outcome o = RunCli(args, {.fileSizeLimit = 4000});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.starts_with("perekod-cli: 1 of 2 files converted, 1 failed\n")) << o.err;
    EXPECT_NE(o.err.find("File too large"), std::string::npos) << o.err;
    EXPECT_EQ(ReadAll(bigPath), big);
    EXPECT_EQ(ReadAll(smallPath), expected);
    // No temporary is left beside them.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.txt", "small name.txt"}));
}

}  // namespace
