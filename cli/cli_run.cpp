#include "cli_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <optional>
#include <vector>
#include <string_view>

#include "batch_convert.h"
#include "codes.h"
#include "cli_options.h"
#include "cp1251.h"
#include "detect_code.h"
#include "file_commands.h"
#include "first_block_files.h"
#include "grep_command.h"
#include "io_error.h"
#include "mapped_file.h"
#include "file_notices.h"
#include "repair.h"
#include "repair_chain.h"
#include "std_input.h"
#include "std_streams.h"
#include "streamed_text_view.h"
#include "work_file.h"

namespace cli {
namespace {

using engine::Controls;

// Buffered output to a file descriptor: the views can hold hundreds of megabytes.
class Output {
  public:
    explicit Output(int fd) : fd_(fd) { buffer_.reserve(kSize + 512); }
    ~Output() { flush(); }
    std::string& buffer() { return buffer_; }
    void lineDone() {
        buffer_ += '\n';
        if (buffer_.size() >= kSize) flush();
    }
    void flush() {
        const int error = WriteAll(fd_, buffer_);
        // Dropped also on failure, so that the destructor does not try again and throw out of
        // itself.
        buffer_.clear();
        if (error)
            throw engine::IoError(std::string("Cannot write the output: ") + std::strerror(error));
    }

  private:
    static constexpr std::size_t kSize = 1 << 20;
    int fd_;
    std::string buffer_;
};

void PrintTextView(const engine::TextLines& text, bool raw, Output& out) {
    for (std::int64_t i = 0; i < text.count(); ++i) {
        const engine::LineText line = text.lineText(i);
        if (raw)
            out.buffer().append(line.bytes());
        else
            engine::AppendShown(out.buffer(), line, Controls::Picture);
        out.lineDone();
    }
}

void PrintHexView(const engine::HexRows& rows, bool raw, Output& out) {
    std::string row;
    for (std::int64_t i = 0; i < rows.rowCount(); ++i) {
        if (raw) {
            rows.appendRow(i, out.buffer());
        } else {
            row.clear();
            rows.appendRow(i, row);
            // The character column's control bytes show as '.', as in other hex dumps: the hex
            // column beside them already says which they are.
            for (std::size_t k = rows.charsStart(i); k < row.size(); ++k) {
                const auto b = static_cast<std::uint8_t>(row[k]);
                if (b < 0x20 || b == 0x7F) row[k] = '.';
            }
            engine::AppendShown(out.buffer(),
                                {row, rows.rowsAreUtf8() ? engine::LineForm::Utf8
                                                         : engine::LineForm::Windows},
                                Controls::Picture);
        }
        out.lineDone();
    }
}

void PrintReport(const std::vector<std::string>& report, bool raw, Output& out) {
    for (std::size_t i = 0; i < report.size(); ++i) {
        const std::string& line = report[i];
        // The first line names the file as the user typed it; by the true rules a label the
        // Windows code lacks is in UTF-8, and a raw line holding one goes out in UTF-8 whole.
        if (!raw)
            out.buffer() += engine::MessageToUtf8(line, Controls::Picture);
        else if (i == 0 || engine::MessageToUtf8(line) == engine::Cp1251ToUtf8(line))
            out.buffer() += line;
        else
            out.buffer() += engine::MessageToUtf8(line);
        out.lineDone();
    }
}

class UnkeptLines : public engine::StreamedLines {
  public:
    void take(engine::LineText) override {}
    void drop() override {}
};

// What a file operation could not do, as the window says it, then the system's reason.
void PrintFailure(const std::string& notice, const std::string& reason) {
    PrintError(notice);
    if (!reason.empty()) PrintError("perekod-cli: " + reason);
}

std::string Score(double score) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", score);
    return text;
}

// A file name as the terminal may show it.
std::string Shown(const std::string& name) {
    return engine::MessageToUtf8(EscapedName(name), engine::Controls::Picture);
}

// One file of `detect`: 0, 3 when it is binary, 1 when it cannot be read.
int DetectOne(const CliOptions& o, const std::string& name, Output& out) {
    engine::FirstBlockFiles first(CommandLineFiles());
    errno = 0;
    try {
        if (!first.takeFirstBlock(name, engine::kDetectBytes)) {
            PrintFailure(engine::CannotOpenNotice(EscapedName(name)),
                         std::strerror(errno != 0 ? errno : ENOENT));
            return 1;
        }
    } catch (const engine::IoError& e) {
        PrintError(NamesEscaped(std::string("perekod-cli: ") + e.what(), {name}));
        return 1;
    }
    // Nothing to tell a code by: an empty file is one, as view and convert say.
    if (first.firstBlock().empty()) {
        PrintError(engine::EmptyFileNotice(EscapedName(name)));
        return 1;
    }
    const engine::Detection found = engine::DetectCode(first.firstBlock());
    const std::string prefix = o.files.size() > 1 ? Shown(name) + "\t" : "";
    if (!o.all) {
        out.buffer() += prefix + std::string(found.ranked.front().name());
        out.lineDone();
    } else {
        // A text read in a wrong code before beats every plain reading: its repair comes first.
        if (!found.binary()) {
            const engine::FileCharacters text = engine::CharactersOfFile(first.firstBlock(), true);
            // Asked as the repair verb asks it, so that the line never shows a repair it refuses.
            const engine::RepairResult repair = engine::RepairText(
                text.text, {.cutEnd = first.firstBlock().size() >= engine::kDetectBytes,
                            .readUncertain = !text.certain});
            if (repair.repaired || repair.didNotFit) {
                out.buffer() += prefix + "repair\t" + (repair.certain ? "certain" : "uncertain") +
                                "\t" +
                                engine::RepairChainLine(repair, engine::CodeOf(text.code).name);
                out.lineDone();
            }
        }
        for (const engine::Candidate& c : found.ranked) {
            out.buffer() +=
                prefix + std::string(c.name()) + "\t" + Score(c.score) + "\t" + std::string(c.why);
            // The best one says whether --from auto would act on it alone.
            if (&c == &found.ranked.front())
                out.buffer() += found.certain ? "\tcertain" : "\tnot certain";
            out.lineDone();
        }
    }
    return found.binary() ? 3 : 0;
}

int Detect(const CliOptions& o) {
    Output out(STDOUT_FILENO);
    // A file that cannot be read outweighs a binary one.
    int status = 0;
    for (const std::string& name : o.files) {
        const int one = DetectOne(o, name, out);
        if (one == 1 || status == 0) status = one;
    }
    out.flush();
    return status;
}

// Whether the output is written straight into the input file: standard output, or a name of one
// of our descriptors, open on it. Each line put out would be read again, and the file would grow
// until the disk is full. (Any other name of the input is replaced whole once it was read.)
bool InputIsOutput(const std::string& in, const std::string& out) {
    const int fd = out == "-" ? STDOUT_FILENO : engine::OwnDescriptorNamed(out);
    struct stat written {}, read {};
    const bool readable = IsStandardInput(in) ? ::fstat(STDIN_FILENO, &read) == 0
                                              : ::stat(in.c_str(), &read) == 0;
    return fd >= 0 && ::fstat(fd, &written) == 0 && S_ISREG(written.st_mode) && readable &&
           written.st_dev == read.st_dev && written.st_ino == read.st_ino;
}

// The bytes of a whole file: a regular file mapped, anything else read.
class WholeBytes {
  public:
    explicit WholeBytes(std::shared_ptr<const engine::MappedFile> mapped)
        : mapped_(std::move(mapped)) {}
    explicit WholeBytes(std::vector<std::uint8_t> read) : read_(std::move(read)) {}
    const std::uint8_t* data() const { return mapped_ ? mapped_->data() : read_.data(); }
    std::size_t size() const { return mapped_ ? mapped_->size() : read_.size(); }
    operator std::span<const std::uint8_t>() const { return {data(), size()}; }

  private:
    std::shared_ptr<const engine::MappedFile> mapped_;
    std::vector<std::uint8_t> read_;
};

// The whole of a file, or why it cannot be read.
std::optional<WholeBytes> WholeFile(const std::string& name) {
    // Only a regular file is opened here: a FIFO opened and closed again would lose its writer.
    struct stat named {};
    const int fd = !IsStandardInput(name) && ::stat(name.c_str(), &named) == 0 &&
                           S_ISREG(named.st_mode)
                       ? ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                       : -1;
    if (fd >= 0) {
        struct stat st {};
        std::shared_ptr<const engine::MappedFile> mapped;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            mapped = engine::MappedFile::Map(fd, static_cast<std::size_t>(st.st_size));
        ::close(fd);
        if (mapped) return WholeBytes(std::move(mapped));
    }
    std::unique_ptr<engine::InputFile> file =
        CommandLineFiles().openForReading(name);
    if (!file) {
        PrintFailure(engine::CannotOpenNotice(EscapedName(name)),
                     std::strerror(errno != 0 ? errno : ENOENT));
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::size_t got = 0;
    do {
        bytes.resize(got + (1 << 20));
        const std::size_t n = file->readBlock(bytes.data() + got, bytes.size() - got);
        got += n;
        if (n == 0) break;
    } while (true);
    bytes.resize(got);
    return WholeBytes(std::move(bytes));
}

// repair: each file's text with its misreadings undone, in UTF-8. 1 when a file cannot be read,
// 4 under --strict when a repair was needed and is not certain.
int Repair(const CliOptions& o) {
    int fd = STDOUT_FILENO;
    if (!o.output.empty() && o.output != "-") {
        fd = ::open(o.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            PrintFailure(engine::CannotOpenNotice(EscapedName(o.output)), std::strerror(errno));
            return 1;
        }
    }
    int status = 0;
    {
        Output out(fd);
        for (const std::string& name : o.files) {
            errno = 0;
            const auto bytes = WholeFile(name);
            if (!bytes) {
                status = 1;
                continue;
            }
            if (bytes->size() == 0) {
                PrintError(engine::EmptyFileNotice(EscapedName(name)));
                status = 1;
                continue;
            }
            const engine::FileRepair repair = engine::RepairFile(*bytes);
            const engine::RepairResult& r = repair.result;
            const std::string savedAs(engine::CodeOf(repair.savedAs).name);
            std::string say = "perekod-cli: " + Shown(name) + ": ";
            if (r.repaired)
                say += engine::RepairChainLine(r, savedAs) +
                       (r.guessed ? " (not certain: " + std::to_string(r.guessed) +
                                        (r.guessed == 1 ? " lost character" : " lost characters") +
                                        " guessed)"
                                  : r.certain ? "" : " (not certain)");
            else if (r.didNotFit)
                say += engine::RepairChainLine(r, savedAs) +
                       " in its start, but not in the rest: left as it was";
            else
                say += "nothing to repair";
            PrintError(say);
            out.flush();
            const std::string_view text =
                repair.sameBytes ? std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                    bytes->size())
                                 : std::string_view(repair.utf8);
            if (const int error = WriteAll(fd, text))
                throw engine::IoError(std::string("Cannot write the output: ") +
                                      std::strerror(error));
            if (o.strict && (r.repaired || r.didNotFit) && !r.certain && status == 0) status = 4;
        }
    }
    if (fd != STDOUT_FILENO && ::close(fd) != 0) {
        PrintError("perekod-cli: " + Shown(o.output) + ": " + std::strerror(errno));
        return 1;
    }
    return status;
}

int Run(const CliOptions& o) {
    if (o.verb == Verb::Detect) return Detect(o);
    if (InputIsOutput(o.file, o.verb == Verb::Convert ? o.output : "-")) {
        PrintError("perekod-cli: " + Shown(o.file) + ": input file is output file");
        return 1;
    }
    if (o.verb == Verb::Repair) return Repair(o);
    if (o.verb == Verb::Convert) return ConvertFile(o, o.file, o.output, PrintError);
    // A letter is taken whole; any other file is shown as it is read.
    if (o.verb == Verb::View && o.unpack != engine::Unpacking::Mail)
        return ViewFile(o, "-", PrintError);
    CliSession session;
    // hex and stats print the rows and the report: the lines are not kept.
    UnkeptLines unkept;
    engine::StreamedTextView lines(unkept);
    if (o.verb == Verb::Hex || o.verb == Verb::Stats) session.streamLinesTo(lines);
    const FileRead read = ReadFile(session, o, o.file, PrintError);
    if (!read.opened) return read.status;
    const CliRun& run = session.run();
    Output out(STDOUT_FILENO);
    switch (o.verb) {
        case Verb::View:
            PrintTextView(run.text, o.raw, out);
            break;
        case Verb::Hex:
            PrintHexView(run.hex.data, o.raw, out);
            break;
        case Verb::Stats:
            PrintReport(run.report, o.raw, out);
            break;
        case Verb::Convert:
        case Verb::Detect:
        case Verb::Repair:
            break;
    }
    out.flush();
    // Another program cut the file while its rows were printed: they show zeros for the bytes
    // it lost. Cut while it was read, the rows end early.
    if (o.verb == Verb::Hex && run.hex.data.sourceShrank()) {
        PrintError("perekod-cli: " + Shown(o.file) +
                   " was cut short while it was shown; the bytes it lost show as 00");
        return 1;
    }
    if (o.verb == Verb::Hex && read.cutShort) {
        PrintError("perekod-cli: " + Shown(o.file) +
                   " was cut short while it was read; the bytes it lost are not shown");
        return 1;
    }
    return read.status;
}

}  // namespace

int RunCli(const std::vector<std::string>& args) {
    // grep reads its command line by grep's conventions (-h is no file names there).
    if (!args.empty() && args[0] == "grep") return RunGrep({args.begin() + 1, args.end()});
    ParseResult parsed = ParseCommandLine(args, StandardInputIsTerminal());
    if (parsed.help || parsed.version || parsed.listCodes) {
        // A failed write is a failure here as anywhere: "perekod-cli --help > /dev/full".
        const std::string text = parsed.help      ? Usage()
                                 : parsed.version ? VersionLine()
                                                  : CodeList();
        if (const int error = WriteAll(STDOUT_FILENO, text)) {
            PrintError(std::string("perekod-cli: Cannot write the output: ") + std::strerror(error));
            return 1;
        }
        return 0;
    }
    if (!parsed.error.empty()) {
        PrintError("perekod-cli: " + parsed.error + " (see perekod-cli --help)");
        return 2;
    }
    // A write beyond a file-size limit must fail as an error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        const int status =
            parsed.options.batch() ? RunBatch(parsed.options) : Run(parsed.options);
        return status == 0 && ErrorOutputFailed() ? 1 : status;
    } catch (const engine::IoError& e) {
        const CliOptions& o = parsed.options;
        PrintError(std::string("perekod-cli: ") +
                   engine::MessageToUtf8(NamesEscaped(e.what(), {o.file, o.output})));
        return 1;
    } catch (const std::bad_alloc&) {
        PrintError("perekod-cli: not enough memory");
        return 1;
    }
}

}  // namespace cli
