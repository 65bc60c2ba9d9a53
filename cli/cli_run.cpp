#include "cli_run.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>

#include "cli_options.h"
#include "codes.h"
#include "cp1251.h"
#include "document.h"
#include "io_error.h"
#include "line_operations.h"
#include "loss_text.h"
#include "memory_ports.h"
#include "notices.h"

namespace cli {
namespace {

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
        const char* p = buffer_.data();
        std::size_t n = buffer_.size();
        while (n > 0) {
            ssize_t k = ::write(fd_, p, n);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) {
                // Dropped, so that the destructor does not try again and throw out of itself.
                buffer_.clear();
                throw engine::IoError(std::string("Cannot write the output: ") +
                                      std::strerror(errno));
            }
            p += k;
            n -= static_cast<std::size_t>(k);
        }
        buffer_.clear();
    }

  private:
    static constexpr std::size_t kSize = 1 << 20;
    int fd_;
    std::string buffer_;
};

void PrintError(const std::string& utf8) {
    std::string line = utf8 + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

// Notices go to stderr; a CR in a notice starts a new line there too.
void PrintNotice(const engine::Notice& notice) {
    std::string utf8 = engine::MessageToUtf8(notice.text);
    for (auto& c : utf8)
        if (c == '\r') c = '\n';
    PrintError(utf8);
}

// "-o -" is standard output; everything else is the real file system.
class CliFileSystem : public engine::FileSystem {
  public:
    std::unique_ptr<engine::InputFile> openForReading(const std::string& name) override {
        return engine::RealFileSystem().openForReading(name);
    }
    std::unique_ptr<engine::OutputFile> createForWriting(const std::string& name) override {
        // The engine writes /dev/stdout through the descriptor we were given, keeping its offset
        // and append mode.
        return engine::RealFileSystem().createForWriting(name == "-" ? "/dev/stdout" : name);
    }
};

void PrintTextView(const engine::MemoryTextView& text, bool raw, Output& out) {
    for (std::int64_t i = 0; i < text.count(); ++i) {
        std::string_view line = text.line(i);
        if (raw)
            out.buffer().append(line);
        else
            out.buffer() += engine::Cp1251ToUtf8(line);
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
            // The character column is the row's last bytes; control bytes there would upset a
            // terminal.
            std::size_t n = rows.rowBytes(i);
            for (std::size_t k = row.size() - n; k < row.size(); ++k)
                if (static_cast<std::uint8_t>(row[k]) < 0x20) row[k] = '.';
            out.buffer() += engine::Cp1251ToUtf8(row);
        }
        out.lineDone();
    }
}

void PrintReport(const engine::MemoryHelpView& help, int marker, bool raw, Output& out) {
    for (std::size_t i = static_cast<std::size_t>(marker) + 1; i < help.lines.size(); ++i) {
        const std::string& line = help.lines[i];
        // The first line names the file as the user typed it.
        out.buffer() +=
            raw ? line
                : (i == static_cast<std::size_t>(marker) + 1 ? engine::MessageToUtf8(line)
                                                             : engine::Cp1251ToUtf8(line));
        out.lineDone();
    }
}

// What a file operation could not do, as the window says it, then the system's reason.
void PrintFailure(const std::string& notice, const std::string& reason) {
    PrintNotice({notice, engine::NoticeKind::Error});
    if (!reason.empty()) PrintError("recode-cli: " + reason);
}

int Run(const CliOptions& o) {
    CliFileSystem files;
    engine::MemorySession run(files);
    auto& [state, block, text, hex, help, window, dialogs, s] = run;
    dialogs.onNotice = PrintNotice;

    engine::ReadSettings read;
    read.path = o.file;
    read.code = o.from;
    read.unpacking = o.unpack;
    read.numerate = o.numerate;
    read.clearColumns = o.clearColumns;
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
    const int readStatus = got.status == engine::ReadStatus::NotText ? 3 : 0;

    if (o.verb == Verb::Convert) {
        if (o.tabs) engine::mnuTabsClick(s);
        engine::WriteSettings write;
        write.path = o.output;
        write.code = *o.to;
        write.lineEnds = o.lines;
        write.byteOrderMark = o.byteOrderMark;
        engine::WriteResult put = engine::WriteDocument(s, write);
        switch (put.status) {
            case engine::WriteStatus::NothingToWrite:
                PrintNotice(
                    {std::string(engine::kNothingToWriteNotice), engine::NoticeKind::Confirmation});
                return 3;
            case engine::WriteStatus::CannotOpen:
                PrintFailure(engine::CannotOpenNotice(o.output), put.reason);
                return 1;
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
            break;
    }
    out.flush();
    return readStatus;
}

}  // namespace

int RunCli(const std::vector<std::string>& args) {
    ParseResult parsed = ParseCommandLine(args);
    if (parsed.help || parsed.version) {
        std::string text = parsed.help ? Usage() : VersionLine();
        (void)!::write(STDOUT_FILENO, text.data(), text.size());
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
