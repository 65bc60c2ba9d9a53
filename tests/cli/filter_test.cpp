// perekod-cli as a Unix filter, by iconv's conventions: standard input for no FILE or "-",
// convert to standard output, iconv's names and -c, and the option table's errors.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

#include "codes.h"
#include "cp1251.h"
#include "memory_session.h"
#include "run_cli.h"

namespace {

using cli_testing::Outcome;
using cli_testing::RunCli;
using engine::testing::ReadAll;
using engine::testing::ScratchDir;

const std::string kData = TEST_DATA_DIR;
// A Russian text of LF lines in UTF-8, and in KOI8-R as glibc iconv made it.
const std::string kWinter = kData + "/filter/winter.txt";
const std::string kWinterKoi = kData + "/filter/winter.koi";

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size())
        text.replace(at, what.size(), with);
    return text;
}

// glibc iconv of `in`. omit: as iconv -c, each character the target lacks is left out (the
// input is UTF-8 then); otherwise such a character fails the test.
std::string Iconv(const std::string& from, const std::string& to, std::string in,
                  bool omit = false) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(in.size() * 4 + 16, '\0');
    char* src = in.data();
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    while (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
        EXPECT_TRUE(omit && errno == EILSEQ) << from << " to " << to << ": " << errno;
        if (!omit || errno != EILSEQ) break;
        // Past the whole UTF-8 character the target lacks.
        do {
            ++src;
            --srcLeft;
        } while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80);
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

std::string Lower(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// ---------------------------------------------------------------------------------------------
// Standard input: each command reads a pipe, and a file given as "< FILE", as it reads the file
// by name, and says the same with "-" for its name.

TEST(Filter, EveryCommandReadsStandardInputAsAFile) {
    const std::string koi = kData + "/koi/privet.txt";
    const std::string mail = kData + "/mail/base64_crlf.eml";
    const std::string misread = kData + "/filter/winter.koi";  // KOI-8 read as Windows: repair
    struct Case {
        std::vector<std::string> byName;  // the file's name is put last
        std::vector<std::string> filter;  // run without FILE and with "-"
        std::string input;
    };
    const Case cases[] = {
        {{"view", "--from", "koi"}, {"view", "-f", "koi"}, koi},
        {{"view", "--from", "auto"}, {"view", "--from", "auto"}, kWinterKoi},
        {{"view", "--from", "auto-lines"}, {"view", "--from", "auto-lines"}, kWinterKoi},
        {{"view", "--unpack", "mail"}, {"view", "--unpack", "mail"}, mail},
        {{"hex", "--from", "koi"}, {"hex", "-f", "KOI8-R"}, koi},
        {{"stats", "--from", "koi"}, {"stats", "--from", "koi"}, kWinterKoi},
        {{"detect"}, {"detect"}, kWinterKoi},
        {{"detect", "--all"}, {"detect", "--all"}, kWinterKoi},
        {{"repair"}, {"repair"}, misread},
        // convert to standard output: LF line ends, as a filter keeps a Unix text's.
        {{"convert", "--from", "koi", "--to", "utf8", "--lines", "unix", "-o", "-"},
         {"convert", "-f", "KOI8-R", "-t", "UTF-8"},
         kWinterKoi},
        {{"convert", "--from", "koi", "--to", "dos", "-o", "-"},
         {"convert", "-f", "koi", "-t", "dos", "--lines", "dos"},
         kWinterKoi},
    };
    for (const Case& c : cases) {
        std::vector<std::string> byName = c.byName;
        byName.push_back(c.input);
        Outcome want = RunCli(byName);
        want.out = Replaced(want.out, c.input, "-");
        want.err = Replaced(want.err, c.input, "-");
        const std::string bytes = ReadAll(c.input);
        // No FILE with a pipe, "-" with a file given as "< FILE".
        for (const bool pipe : {true, false}) {
            std::vector<std::string> args = c.filter;
            if (!pipe) args.push_back("-");
            SCOPED_TRACE(args.front() + " " + args.back() + (pipe ? ", a pipe" : ", < FILE"));
            const Outcome got = RunCli(args, pipe ? cli_testing::RunOptions{.stdinBytes = &bytes}
                                                  : cli_testing::RunOptions{.stdinPath = c.input});
            EXPECT_EQ(got.status, want.status);
            EXPECT_TRUE(got.out == want.out)
                << got.out.size() << " bytes, " << want.out.size() << " expected";
            EXPECT_EQ(got.err, want.err);
        }
    }
}

// The acceptance of a filter: iconv's bytes, for a Russian text and for a few MB through a pipe.
TEST(Filter, ConvertOfAPipeGivesWhatIconvGives) {
    std::string big;
    while (big.size() < (3 << 20)) big += ReadAll(kWinterKoi);
    for (const std::string& koi : {ReadAll(kWinterKoi), big}) {
        SCOPED_TRACE(koi.size());
        const Outcome o = RunCli({"convert", "-f", "KOI8-R", "-t", "UTF-8"}, {.stdinBytes = &koi});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_TRUE(o.out == Iconv("KOI8-R", "UTF-8", koi)) << o.out.size() << " bytes";
    }
    EXPECT_EQ(Iconv("KOI8-R", "UTF-8", ReadAll(kWinterKoi)), ReadAll(kWinter));
}

TEST(Filter, NoFileOnATerminalIsAUsageErrorAndDashReadsIt) {
    const cli_testing::Terminal terminal;
    ASSERT_NE(terminal.path(), "");
    for (const char* verb : {"view", "hex", "stats", "detect", "repair"}) {
        SCOPED_TRACE(verb);
        const Outcome o = RunCli({verb}, {.stdinPath = terminal.path()});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err,
                  "perekod-cli: missing FILE (standard input is a terminal; - reads it) (see "
                  "perekod-cli --help)\n");
    }
    // "-" reads what is typed, to the end of input (Ctrl+D).
    terminal.type(ReadAll(kData + "/koi/privet.txt") + "\x04");
    const Outcome typed = RunCli({"view", "-f", "koi", "-"}, {.stdinPath = terminal.path()});
    EXPECT_EQ(typed.status, 0) << typed.err;
    EXPECT_EQ(typed.out, ReadAll(kData + "/koi/privet.view.txt"));
}

TEST(Filter, InputThatIsTheOutputIsRefused) {
    ScratchDir dir;
    const std::string file = dir.write("in.koi", ReadAll(kWinterKoi));
    const Outcome o = RunCli({"convert", "-f", "koi", "-t", "utf8"},
                             {.stdoutPath = file, .appendStdout = true, .stdinPath = file});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "perekod-cli: -: input file is output file\n");
    EXPECT_EQ(ReadAll(file), ReadAll(kWinterKoi));
}

// ---------------------------------------------------------------------------------------------
// iconv's names of the table's codes, in either case, read and written as glibc reads and writes
// them.

TEST(Filter, IconvNamesConvertAsIconvDoes) {
    const std::string russian = ReadAll(kWinter);
    const std::string western = "Größe, café, naïve, señor: à la française.\n";
    for (const engine::CodeInfo& c : engine::AllCodes()) {
        if (c.iconvName.empty()) continue;
        const std::string name(c.iconvName);
        const std::string& text = c.id == engine::Code::Cp1252 ? western : russian;
        // iconv writes UTF-16 of either order without a byte-order mark; the table's codes
        // always start with one, and utf16 is read by it.
        std::string glibc = name, mark;
        if (c.decoding == engine::Decoding::Utf16) {
            glibc = c.bigEndian ? "UTF-16BE" : "UTF-16";
            mark = c.bigEndian ? "\xFE\xFF" : "";
        }
        const std::string bytes = mark + Iconv("UTF-8", glibc, text);
        for (const std::string& typed : {name, Lower(name)}) {
            SCOPED_TRACE(typed);
            if (c.writable()) {
                const Outcome to =
                    RunCli({"convert", "-f", "UTF-8", "-t", typed}, {.stdinBytes = &text});
                EXPECT_EQ(to.status, 0) << to.err;
                EXPECT_TRUE(to.out == bytes) << to.out.size() << " bytes, " << bytes.size();
            }
            if (c.readable()) {
                const Outcome from =
                    RunCli({"convert", "-f", typed, "-t", "UTF-8"}, {.stdinBytes = &bytes});
                EXPECT_EQ(from.status, 0) << from.err;
                EXPECT_EQ(from.out, text);
                EXPECT_EQ(from.err, "");
            }
        }
    }
}

TEST(Filter, OmitLeavesOutWhatTheTargetLacksAsIconvDashC) {
    // Signs some codes have and others lack; the letters all of them have.
    const std::string text = "Ёж — «ёлка» ∞ ≤ 5 ★ №1\nЩи ☺ да каша\n";
    for (const char* name : {"KOI8-R", "CP866", "CP1251", "ISO-8859-5", "KOI8-U", "CP1125"}) {
        SCOPED_TRACE(name);
        const Outcome o =
            RunCli({"convert", "-c", "-f", "UTF-8", "-t", name}, {.stdinBytes = &text});
        EXPECT_EQ(o.status, 0);
        EXPECT_TRUE(o.out == Iconv("UTF-8", name, text, true)) << o.out;
        // Told, once, on standard error.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_NE(o.err.find(") omitted; the first at line 1, column "), std::string::npos)
            << o.err;
        EXPECT_EQ(o.err.find("replaced"), std::string::npos) << o.err;
    }
    // Without -c a look-alike or "?" stands in; with --strict nothing is written either way.
    const Outcome standIn =
        RunCli({"convert", "-f", "UTF-8", "-t", "KOI8-R"}, {.stdinBytes = &text});
    EXPECT_NE(standIn.out, Iconv("UTF-8", "KOI8-R", text, true));
    const Outcome strict =
        RunCli({"convert", "-c", "--strict", "-f", "UTF-8", "-t", "KOI8-R"}, {.stdinBytes = &text});
    EXPECT_EQ(strict.status, 4);
    EXPECT_EQ(strict.out, "");
}

// ---------------------------------------------------------------------------------------------
// The option table: the short and the --name=value spellings, and what it refuses.

TEST(Filter, ShortNamesAndEqualsSpellTheSameOptions) {
    const std::string koi = ReadAll(kWinterKoi);
    const Outcome longNames =
        RunCli({"convert", "--from", "koi", "--to", "dos", "-o", "-", kWinterKoi});
    const std::vector<std::string> spellings[] = {
        {"convert", "-f", "koi", "-t", "dos", "-o", "-", kWinterKoi},
        {"convert", "--from=koi", "--to=CP866", "-o", "-", kWinterKoi},
        {"convert", "-f", "KOI8-R", "--to", "ibm866", "-o", "-", kWinterKoi},
    };
    for (const auto& args : spellings) {
        SCOPED_TRACE(args[2]);
        const Outcome o = RunCli(args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, longNames.out);
    }
    EXPECT_EQ(RunCli({"-l"}).out, RunCli({"--list-codes"}).out);
    EXPECT_EQ(RunCli({"view", "-l"}).status, 0);
}

TEST(Filter, OptionErrorsSayWhatIsWrong) {
    const std::string codes =
        "win, dos, koi, lat, besm, utf8, utf16, iso, mac, koi8u, koi8ru, cp1125 or cp1252";
    const std::string writable =
        "win, dos, koi, lat, utf8, utf16, iso, mac, utf16be, koi8u, koi8ru, cp1125 or cp1252";
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"view", "-f", "KOI9-R", "a"}, "invalid value 'KOI9-R' for -f (" + codes + ")"},
        {{"convert", "-t", "EBCDIC", "a"}, "invalid value 'EBCDIC' for -t (" + writable + ")"},
        {{"convert", "--to=", "a"}, "invalid value '' for --to (" + writable + ")"},
        {{"convert", "-f", "koi", "-t"}, "-t needs a value (" + writable + ")"},
        {{"view", "-f"}, "-f needs a value (" + codes + ")"},
        {{"convert", "-t", "koi", "-j"},
         "-j needs a value (the number of files at once, 1 to 256)"},
        {{"view", "-t", "koi", "a"}, "unknown option -t for view"},
        {{"view", "-c", "a"}, "unknown option -c for view"},
        {{"hex", "--to=koi", "a"}, "unknown option --to=koi for hex"},
        {{"detect", "-f", "koi", "a"}, "unknown option -f for detect (only --all)"},
        {{"repair", "-c", "a"}, "unknown option -c for repair (-o OUT and --strict)"},
        {{"view", "--raw=yes", "a"}, "--raw takes no value"},
        {{"convert", "-c", "--classic", "-t", "koi", "a"},
         "-c goes with the true rules, not with --classic"},
        {{"convert", "-t", "koi", "-d", "out", "a", "-"},
         "-d DIR and --in-place write files: standard input (-) goes with -o OUT or none"},
        {{"convert", "-t", "koi", "--in-place", "-"},
         "-d DIR and --in-place write files: standard input (-) goes with -o OUT or none"},
        {{"frobnicate"},
         "unknown command 'frobnicate' (view, hex, stats, convert, detect or repair)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Outcome o = RunCli(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "perekod-cli: " + c.error + " (see perekod-cli --help)\n");
    }
}

}  // namespace
