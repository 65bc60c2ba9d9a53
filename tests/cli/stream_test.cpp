// convert and view put each line out as the read gives it. What they write, what they say and
// their exit status must be what reading the whole file into the views and then writing or
// printing them gave; these run both ways over the same files and options and compare.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli_options.h"
#include "codes.h"
#include "cp1251.h"
#include "file_commands.h"
#include "memory_session.h"
#include "run_cli.h"
#include "std_streams.h"

namespace {

using engine::operator""_w;
using engine::testing::ReadAll;
using engine::testing::ScratchDir;

// ---------------------------------------------------------------------------------------------
// Inputs made here: files of several blocks, which the samples in tests/data are not.

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "Content-Transfer-Encoding: base64\r\n\r\n";
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = 0;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
        if (i % 57 == 54) out += "\r\n";
    }
    return out + "\r\n";
}

std::string Uu(std::string_view bytes) {
    auto digit = [](std::uint32_t v) { return static_cast<char>(v == 0 ? '`' : v + 32); };
    std::string out = "begin 644 big.txt\n";
    for (std::size_t i = 0; i < bytes.size(); i += 45) {
        const std::size_t n = std::min<std::size_t>(45, bytes.size() - i);
        out += digit(static_cast<std::uint32_t>(n));
        for (std::size_t k = 0; k < n; k += 3) {
            std::uint32_t v = 0;
            for (std::size_t j = 0; j < 3; ++j)
                v = v << 8 | (k + j < n ? static_cast<std::uint8_t>(bytes[i + k + j]) : 0u);
            for (int j = 3; j >= 0; --j) out += digit((v >> (6 * j)) & 63);
        }
        out += '\n';
    }
    return out + "`\nend\n";
}

std::string QuotedPrintable(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80 && c != '=') {
            out += c;
            continue;
        }
        const auto hex = engine::ByteToHex(b);
        out += '=';
        out.append(hex.data(), 2);
    }
    return out;
}

// Russian lines in Windows-1251 with Ё, signs other codes lack, tabs, CR LF and LF, lines long
// enough to be split, and a control byte now and then: some 260 KB, two blocks.
std::string ManyBlocks() {
    const std::string_view words[] = {"Съешь же ещё этих мягких французских булок,"_w,
                                      "\tда выпей чаю"_w, "«Война и мир» — том №2"_w,
                                      "ЁЛКА\tи ёж"_w, "plain ASCII words"};
    std::string text;
    for (int i = 0; text.size() < 260000; ++i) {
        const int repeat = i % 29 == 0 ? 9 : 1 + i % 3;
        for (int k = 0; k < repeat; ++k) (text += words[(i + k) % 5]) += ' ';
        if (i % 97 == 0) text += '\x07';
        text += i % 2 ? "\r\n" : "\n";
    }
    return text;
}

// Text lines of 199 letters: the line ends keep the text test just passing, so that the read
// gives more than a block of lines before the bytes without a line end that stop it.
std::string TextThenBinary() {
    std::string line(199, "ж"_w[0]);
    std::string file;
    for (int i = 0; i < 1300; ++i) file += line + '\n';
    for (int i = 0; i < 3000; ++i) file += static_cast<char>(0x80 + i % 100);
    return file;
}

// ---------------------------------------------------------------------------------------------

// Standard output of the process, while it lives, goes to a file.
class CapturedStdout {
  public:
    explicit CapturedStdout(std::string path) : path_(std::move(path)) {
        saved_ = ::dup(STDOUT_FILENO);
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~CapturedStdout() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    std::string bytes() const { return ReadAll(path_); }

  private:
    std::string path_;
    int saved_;
};

struct Outcome {
    int status = 0;
    std::vector<std::string> said;
    std::string bytes;  // written or printed
    std::int64_t read = 0;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "status " << o.status << ", " << o.bytes.size() << " bytes, read " << o.read;
    for (const auto& line : o.said) *os << "\n  said: " << line;
}

using Run = std::function<int(const cli::Say&, std::int64_t&)>;

// Runs one way with `out` as the target; "-" is captured standard output.
Outcome RunOneWay(const ScratchDir& dir, const std::string& out, const Run& run) {
    Outcome o;
    const cli::Say say = [&o](std::string_view line) { o.said.emplace_back(line); };
    if (out == "-") {
        CapturedStdout captured(dir.file("stdout"));
        o.status = run(say, o.read);
        o.bytes = captured.bytes();
    } else {
        std::filesystem::remove(out);
        o.status = run(say, o.read);
        o.bytes = ReadAll(out);
    }
    return o;
}

// view as it was: the whole file read into the views, then their lines printed.
int ViewThroughViews(const cli::CliOptions& o, const cli::Say& say, std::int64_t& bytes) {
    cli::CliSession session;
    const cli::FileRead read = cli::ReadFile(session, o, o.file, say);
    bytes = read.bytes;
    if (!read.opened) return read.status;
    std::string printed;
    const engine::StoredLines& text = session.run().text;
    for (std::int64_t i = 0; i < text.count(); ++i) {
        if (o.raw)
            printed += text.lineText(i).bytes();
        else
            engine::AppendShown(printed, text.lineText(i), engine::Controls::Picture);
        printed += '\n';
    }
    (void)::write(STDOUT_FILENO, printed.data(), printed.size());
    return read.status;
}

struct Flags {
    const char* name;
    engine::Unpacking unpack;
    bool numerate, clearColumns, tabs, exact, strict, bom, unix, raw;
};

// The options that change what the read gives or the write puts out, in combinations that
// meet each other.
const Flags kFlags[] = {
    {"plain", engine::Unpacking::None, false, false, false, false, false, false, false, false},
    {"numbered tabs", engine::Unpacking::None, true, false, true, false, false, false, true, true},
    {"cleared tabs exact", engine::Unpacking::None, false, true, true, true, false, true, false,
     false},
    {"numbered cleared strict", engine::Unpacking::None, true, true, false, false, true, false,
     true, false},
    {"exact strict bom", engine::Unpacking::None, false, false, false, true, true, true, false,
     true},
};
// Unpacking, each for the files it makes sense for.
const Flags kUnpacking[] = {
    {"base64 numbered tabs", engine::Unpacking::Base64, true, false, true, false, false, true,
     false, false},
    {"uu cleared strict", engine::Unpacking::Uu, false, true, false, true, true, false, true, true},
    {"qp numbered exact", engine::Unpacking::QuotedPrintable, true, false, true, true, false, false,
     false, false},
};

struct Input {
    std::string path;
    std::vector<Flags> flags;
    std::vector<engine::Code> froms;  // and the detector's choice
};

// One code of each way of reading: the byte tables (the fast loop, and the general one for
// exact), Latin, BESM-6, UTF-8 and UTF-16.
const std::vector<engine::Code> kEachWay = {engine::Code::Koi8, engine::Code::Latin,
                                            engine::Code::Besm6, engine::Code::Utf8,
                                            engine::Code::Utf16};

std::vector<Input> Inputs(const ScratchDir& dir) {
    const std::vector<Flags> plain(std::begin(kFlags), std::end(kFlags));
    // The large files are slow in the test build: fewer rows.
    const std::vector<Flags> some = {kFlags[0], kFlags[1], kFlags[4]};
    const std::vector<engine::Code> bytesAndUtf8 = {engine::Code::Windows, engine::Code::Utf8};
    std::vector<Input> inputs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(TEST_DATA_DIR)) {
        if (!e.is_regular_file()) continue;
        Input in{e.path().string(), plain, kEachWay};
        const std::string name = e.path().filename().string();
        if (name.find("base64") != std::string::npos) in.flags.push_back(kUnpacking[0]);
        if (name.find("uu") != std::string::npos) in.flags.push_back(kUnpacking[1]);
        if (name.find("qp") != std::string::npos || name.find("quoted") != std::string::npos)
            in.flags.push_back(kUnpacking[2]);
        inputs.push_back(std::move(in));
    }
    std::sort(inputs.begin(), inputs.end(),
              [](const Input& a, const Input& b) { return a.path < b.path; });
    const std::string big = ManyBlocks();
    inputs.push_back({dir.write("many_blocks", big), some, kEachWay});
    inputs.push_back({dir.write("many_blocks.b64", Base64(big)), {kUnpacking[0]}, bytesAndUtf8});
    inputs.push_back({dir.write("many_blocks.uu", Uu(big)), {kUnpacking[1]}, bytesAndUtf8});
    inputs.push_back(
        {dir.write("many_blocks.qp", QuotedPrintable(big)), {kUnpacking[2]}, bytesAndUtf8});
    inputs.push_back({dir.write("text_then_binary", TextThenBinary()), some, kEachWay});
    inputs.push_back({dir.write("only_cr", "\r\r"), plain, kEachWay});
    inputs.push_back({dir.write("empty", ""), {kFlags[0]}, {engine::Code::Windows}});
    inputs.push_back({dir.file("missing"), {kFlags[0]}, {engine::Code::Windows}});
    return inputs;
}

TEST(Stream, ConvertAndViewGiveWhatTheViewsGave) {
    ScratchDir dir;
    std::vector<engine::Code> writable;
    for (const engine::CodeInfo& c : engine::AllCodes())
        if (c.writable()) writable.push_back(c.id);
    int failures = 0;
    const std::vector<Input> inputs = Inputs(dir);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& input = inputs[i];
        const std::vector<engine::Code>& froms = input.froms;
        // The detector's choice as one more.
        for (std::size_t from = 0; from <= froms.size(); ++from) {
            for (std::size_t f = 0; f < input.flags.size(); ++f) {
                // Half of the pairs of a code and options for each file, the other half for
                // the next.
                if (froms.size() > 1 && input.flags.size() > 1 && (i + from + f) % 2 == 1) continue;
                const Flags& flags = input.flags[f];
                const std::string& file = input.path;
                cli::CliOptions o;
                o.fromAuto = from == froms.size();
                if (!o.fromAuto) o.from = froms[from];
                o.to = writable[(from + f) % writable.size()];
                o.unpack = flags.unpack;
                o.numerate = flags.numerate;
                o.clearColumns = flags.clearColumns;
                o.tabs = flags.tabs;
                o.rules = flags.exact ? engine::Rules::True : engine::Rules::Classic;
                o.strict = flags.strict;
                o.byteOrderMark = flags.bom;
                o.lines = flags.unix ? engine::LineEnds::Unix : engine::LineEnds::Dos;
                o.raw = flags.raw;
                o.file = file;
                // A real file for the first row of each input: the caption with the size, and
                // the target's temporary (synced, and so slow); standard output, which must hold
                // back, for the rest.
                const std::string out = from + f <= 1 ? dir.file("out") : "-";
                const std::string row =
                    file + " from " +
                    (o.fromAuto ? "auto" : std::string(engine::CodeOf(o.from).name)) + " to " +
                    std::string(engine::CodeOf(*o.to).name) + ", " + flags.name + " -o " + out;
                SCOPED_TRACE(row);

                const cli::ConvertChoices choices{.skipNotText = f % 2 == 1,
                                                  .sayWritten = from % 4 != 1};
                const Outcome viewsConverted =
                    RunOneWay(dir, out, [&](const cli::Say& say, std::int64_t& bytes) {
                        return cli::ConvertThroughViews(o, file, out, say, choices, &bytes);
                    });
                const Outcome streamed =
                    RunOneWay(dir, out, [&](const cli::Say& say, std::int64_t& bytes) {
                        return cli::ConvertFile(o, file, out, say, choices, &bytes);
                    });
                EXPECT_EQ(streamed, viewsConverted);

                const Outcome viewsShown =
                    RunOneWay(dir, "-", [&](const cli::Say& say, std::int64_t& bytes) {
                        return ViewThroughViews(o, say, bytes);
                    });
                const Outcome shown =
                    RunOneWay(dir, "-", [&](const cli::Say& say, std::int64_t& bytes) {
                        bytes = viewsShown.read;  // view does not tell
                        return cli::ViewFile(o, "-", say);
                    });
                EXPECT_EQ(shown, viewsShown);
                if (streamed != viewsConverted || shown != viewsShown) {
                    if (++failures == 10) FAIL() << "and more";
                }
            }
        }
    }
}

// Standard output cannot take bytes back. Under --strict the conversion is held to its end, past
// what memory holds, and a loss in its last line still leaves standard output empty.
TEST(Stream, StandardOutputUnderStrictIsHeldToTheEnd) {
    ScratchDir dir;
    std::string text;
    while (text.size() < (5u << 20))
        text += "Съешь же этих мягких французских булок, да выпей чаю.\r\n"_w;
    const std::string file = dir.write("big.win", text);
    cli::CliOptions o;
    o.to = engine::Code::Koi8;
    o.strict = true;
    const Outcome expected =
        RunOneWay(dir, dir.file("out"), [&](const cli::Say& say, std::int64_t& n) {
            return cli::ConvertThroughViews(o, file, dir.file("out"), say, {}, &n);
        });
    ASSERT_EQ(expected.status, 0);

    cli_testing::Outcome whole =
        cli_testing::RunCli({"convert", "--strict", "--to", "koi", "-o", "-", file});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, "");
    EXPECT_TRUE(whole.out == expected.bytes);

    dir.write("big.win", text + std::string("«"_w));
    cli_testing::Outcome lost =
        cli_testing::RunCli({"convert", "--strict", "--to", "koi", "-o", "-", file});
    EXPECT_EQ(lost.status, 4);
    EXPECT_EQ(lost.out, "");
    EXPECT_TRUE(lost.err.ends_with("; nothing was written (--strict)\n")) << lost.err;
}

// A stream has no size to tell when the text test is passed: what it gives is held to its end,
// and a stream found not to be a text late puts nothing out.
TEST(Stream, AStreamIsHeldToItsEnd) {
    ScratchDir dir;
    // A read that stops early must not end the test with the feed's broken pipe.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string texts[] = {ManyBlocks(), TextThenBinary()};
    for (const std::string& text : texts) {
        const std::string file = dir.write("file", text);
        cli::CliOptions o;
        o.to = engine::Code::Utf8;
        o.file = file;
        // The classic rules' test of a text, which a stream must pass as a file does.
        o.rules = engine::Rules::Classic;
        const Outcome fromFile = RunOneWay(dir, "-", [&](const cli::Say& say, std::int64_t& n) {
            return cli::ConvertThroughViews(o, file, "-", say, {}, &n);
        });
        for (bool view : {false, true}) {
            SCOPED_TRACE(std::to_string(text.size()) + (view ? " view" : " convert"));
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            std::thread feed([&] {
                (void)cli::WriteAll(ends[1], text);
                ::close(ends[1]);
            });
            o.file = "/dev/fd/" + std::to_string(ends[0]);
            Outcome fromPipe = RunOneWay(dir, "-", [&](const cli::Say& say, std::int64_t& n) {
                return view ? cli::ViewFile(o, "-", say)
                            : cli::ConvertFile(o, o.file, "-", say, {}, &n);
            });
            feed.join();
            ::close(ends[0]);
            EXPECT_EQ(fromPipe.status, fromFile.status);
            if (view) {
                EXPECT_EQ(fromPipe.bytes.empty(), fromFile.bytes.empty());
            } else {
                EXPECT_TRUE(fromPipe.bytes == fromFile.bytes);
                EXPECT_EQ(fromPipe.said, fromFile.said);
            }
        }
    }
}

}  // namespace
