#include "cli_run.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "cli_options.h"
#include "codes.h"
#include "cp1251.h"
#include "detect_code.h"
#include "document.h"
#include "first_block_files.h"
#include "io_error.h"
#include "line_operations.h"
#include "loss_text.h"
#include "mail_reader.h"
#include "memory_ports.h"
#include "notices.h"

namespace cli {
namespace {

using engine::Controls;

// Writes all of `bytes`. A non-blocking descriptor (a terminal or pipe that another program set
// so) answers EAGAIN when full: wait until it takes more. Returns 0, or the errno of the failure.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t k = ::write(fd, bytes.data(), bytes.size());
        if (k > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(k));
        } else if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
        } else if (k < 0 && errno != EINTR) {
            return errno;
        } else if (k == 0) {
            return EIO;
        }
    }
    return 0;
}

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

// One line to stderr. `message` is the program's bytes (Windows-1251 texts with file names) or
// UTF-8 made of them; either way no control byte in a name reaches the terminal.
void PrintError(std::string_view message) {
    (void)WriteAll(STDERR_FILENO, engine::MessageToUtf8(message, Controls::Picture) + "\n");
}

// Notices go to stderr; a CR in a notice starts a new line there too.
void PrintNotice(const engine::Notice& notice) {
    std::string_view text = notice.text;
    for (std::size_t cr; (cr = text.find('\r')) != std::string_view::npos;
         text.remove_prefix(cr + 1))
        PrintError(text.substr(0, cr));
    PrintError(text);
}

// "-o -": our standard output as it is (its offset and append mode hold), waited on when full.
class StandardOutput : public engine::OutputFile {
  public:
    void writeBlock(const std::uint8_t* from, std::size_t n) override {
        if (int error = WriteAll(STDOUT_FILENO, {reinterpret_cast<const char*>(from), n}))
            throw engine::IoError(std::string("Cannot write the output: ") + std::strerror(error));
        written_ += static_cast<std::int64_t>(n);
    }
    std::int64_t size() override { return written_; }
    void commit() override {}

  private:
    std::int64_t written_ = 0;
};

// "-o -" is standard output; everything else is the real file system.
class CliFileSystem : public engine::FileSystem {
  public:
    std::unique_ptr<engine::InputFile> openForReading(const std::string& name) override {
        return engine::RealFileSystem().openForReading(name);
    }
    std::unique_ptr<engine::OutputFile> createForWriting(const std::string& name) override {
        if (name == "-") return std::make_unique<StandardOutput>();
        return engine::RealFileSystem().createForWriting(name);
    }
};

void PrintTextView(const engine::MemoryTextView& text, bool raw, Output& out) {
    for (std::int64_t i = 0; i < text.count(); ++i) {
        std::string_view line = text.line(i);
        if (raw)
            out.buffer().append(line);
        else
            out.buffer() += engine::Cp1251ToUtf8(line, Controls::Picture);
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
            // The character column is the row's last bytes. Its control bytes show as '.', as
            // in other hex dumps: the hex column beside them already says which they are.
            std::size_t n = rows.rowBytes(i);
            for (std::size_t k = row.size() - n; k < row.size(); ++k) {
                const auto b = static_cast<std::uint8_t>(row[k]);
                if (b < 0x20 || b == 0x7F) row[k] = '.';
            }
            out.buffer() += engine::Cp1251ToUtf8(row, Controls::Picture);
        }
        out.lineDone();
    }
}

void PrintReport(const engine::MemoryHelpView& help, int marker, bool raw, Output& out) {
    for (std::size_t i = static_cast<std::size_t>(marker) + 1; i < help.lines.size(); ++i) {
        const std::string& line = help.lines[i];
        // The first line names the file as the user typed it.
        out.buffer() += raw ? line
                            : (i == static_cast<std::size_t>(marker) + 1
                                   ? engine::MessageToUtf8(line, Controls::Picture)
                                   : engine::Cp1251ToUtf8(line, Controls::Picture));
        out.lineDone();
    }
}

// What a file operation could not do, as the window says it, then the system's reason.
void PrintFailure(const std::string& notice, const std::string& reason) {
    PrintNotice({notice, engine::NoticeKind::Error});
    if (!reason.empty()) PrintError("recode-cli: " + reason);
}

std::string Score(double score) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", score);
    return text;
}

// A file name as the terminal may show it.
std::string Shown(const std::string& name) {
    return engine::MessageToUtf8(name, Controls::Picture);
}

// One file of `detect`: 0, 3 when it is binary, 1 when it cannot be read.
int DetectOne(const CliOptions& o, const std::string& name, Output& out) {
    CliFileSystem files;
    engine::FirstBlockFiles first(files);
    errno = 0;
    try {
        if (!first.takeFirstBlock(name, engine::kDetectBytes)) {
            PrintFailure(engine::CannotOpenNotice(name),
                         std::strerror(errno != 0 ? errno : ENOENT));
            return 1;
        }
    } catch (const engine::IoError& e) {
        PrintError(std::string("recode-cli: ") + engine::MessageToUtf8(e.what()));
        return 1;
    }
    const engine::Detection found = engine::DetectCode(first.firstBlock());
    const std::string prefix = o.files.size() > 1 ? Shown(name) + "\t" : "";
    if (!o.all) {
        out.buffer() += prefix + std::string(found.ranked.front().name());
        out.lineDone();
    } else {
        for (const engine::Candidate& c : found.ranked) {
            out.buffer() +=
                prefix + std::string(c.name()) + "\t" + Score(c.score) + "\t" + std::string(c.why);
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

// --from auto: the detector reads the first block, which the read then takes again.
engine::Code Detected(engine::FirstBlockFiles& first, const std::string& name) {
    const engine::Detection found = engine::DetectCode(first.firstBlock());
    const engine::Code code = found.readCode();
    std::string line = "recode-cli: reading " + Shown(name) + " in " +
                       std::string(engine::CodeOf(code).name) + " (detected " +
                       std::string(found.ranked.front().name()) + " " +
                       Score(found.ranked.front().score);
    if (const engine::Candidate* next = found.runnerUp())
        line += "; runner-up " + std::string(next->name()) + " " + Score(next->score);
    PrintError(line + ")");
    return code;
}

int Run(const CliOptions& o) {
    if (o.verb == Verb::Detect) return Detect(o);
    CliFileSystem cliFiles;
    engine::FirstBlockFiles files(cliFiles);
    engine::Code from = o.from;
    if (o.fromAuto) {
        errno = 0;
        if (!files.takeFirstBlock(o.file, engine::kDetectBytes)) {
            PrintFailure(engine::CannotOpenNotice(o.file),
                         std::strerror(errno != 0 ? errno : ENOENT));
            return 1;
        }
        from = Detected(files, o.file);
    }
    engine::MemorySession run(files);
    auto& [state, block, text, hex, help, window, dialogs, s] = run;
    dialogs.onNotice = PrintNotice;
    s.letters = &mail::MailReader();

    engine::ReadSettings read;
    read.path = o.file;
    read.code = from;
    read.unpacking = o.unpack;
    read.numerate = o.numerate;
    read.clearColumns = o.clearColumns;
    read.exact = o.exact;
    state.InputFileName = o.file;
    engine::ReadResult got = engine::ReadDocument(s, read);
    switch (got.status) {
        case engine::ReadStatus::CannotOpen:
            PrintFailure(engine::CannotOpenNotice(o.file), got.reason);
            return 1;
        case engine::ReadStatus::Empty:
            PrintFailure(engine::EmptyFileNotice(o.file), {});
            return 1;
        case engine::ReadStatus::NoByteOrderMark:
            PrintFailure(engine::NoByteOrderMarkNotice(o.file), {});
            return 1;
        case engine::ReadStatus::NotMail:
            PrintFailure(engine::NotMailNotice(o.file), {});
            return 1;
        case engine::ReadStatus::Completed:
        case engine::ReadStatus::NotText:
            break;
    }
    // The window shows the mail header lines it found once, for a file read without unpacking.
    if (!state.HeaderNotice.empty() && o.unpack == engine::Unpacking::None)
        PrintNotice({state.HeaderNotice, engine::NoticeKind::Information});
    if (!got.losses.empty())
        PrintError("recode-cli: reading " + o.file + ": " +
                   engine::LossLine(got.losses, engine::CodeOf(engine::Code::Windows).name));
    const int readStatus = got.status == engine::ReadStatus::NotText ? 3
                           : o.strict && !got.losses.empty()         ? 4
                                                                     : 0;

    if (o.verb == Verb::Convert) {
        // Strict: what the read lost is lost already; nothing is written.
        if (readStatus == 4) return 4;
        if (o.tabs) engine::mnuTabsClick(s);
        engine::WriteSettings write;
        write.path = o.output;
        write.code = *o.to;
        write.lineEnds = o.lines;
        write.byteOrderMark = o.byteOrderMark;
        write.exact = o.exact;
        write.keepTargetOnLoss = o.strict;
        engine::WriteResult put = engine::WriteDocument(s, write);
        switch (put.status) {
            case engine::WriteStatus::NothingToWrite:
                PrintNotice(
                    {std::string(engine::kNothingToWriteNotice), engine::NoticeKind::Confirmation});
                return 3;
            case engine::WriteStatus::CannotOpen:
                PrintFailure(engine::CannotOpenNotice(o.output), put.reason);
                return 1;
            case engine::WriteStatus::NotWrittenForLoss:
                PrintError("recode-cli: writing " + o.output + ": " +
                           engine::LossLine(put.losses, engine::CodeOf(*o.to).name) +
                           "; nothing was written (--strict)");
                return 4;
            case engine::WriteStatus::Written:
                break;
        }
        const std::string codeCaption(engine::WriteCodeCaption(*o.to));
        if (o.output != "-")
            PrintError(
                engine::MessageToUtf8(engine::WrittenMessage(o.output, codeCaption, put.bytes)));
        if (!put.losses.empty())
            PrintError("recode-cli: writing " + o.output + ": " +
                       engine::LossLine(put.losses, engine::CodeOf(*o.to).name));
        return readStatus;
    }

    Output out(STDOUT_FILENO);
    switch (o.verb) {
        case Verb::View:
            PrintTextView(text, o.raw, out);
            break;
        case Verb::Hex:
            PrintHexView(hex.data, o.raw, out);
            break;
        case Verb::Stats:
            PrintReport(help, state.StatisticsLine, o.raw, out);
            break;
        case Verb::Convert:
        case Verb::Detect:
            break;
    }
    out.flush();
    return readStatus;
}

}  // namespace

int RunCli(const std::vector<std::string>& args) {
    ParseResult parsed = ParseCommandLine(args);
    if (parsed.help || parsed.version) {
        (void)WriteAll(STDOUT_FILENO, parsed.help ? Usage() : VersionLine());
        return 0;
    }
    if (!parsed.error.empty()) {
        PrintError("recode-cli: " + parsed.error + " (see recode-cli --help)");
        return 2;
    }
    // A write beyond a file-size limit must fail as an error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return Run(parsed.options);
    } catch (const engine::IoError& e) {
        PrintError(std::string("recode-cli: ") + engine::MessageToUtf8(e.what()));
        return 1;
    } catch (const std::bad_alloc&) {
        PrintError("recode-cli: not enough memory");
        return 1;
    }
}

}  // namespace cli
