#include "file_commands.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "codes.h"
#include "detect_code.h"
#include "document.h"
#include "file_head.h"
#include "held_output.h"
#include "io_error.h"
#include "line_codes.h"
#include "line_codes_line.h"
#include "line_writer.h"
#include "loss_text.h"
#include "mail_reader.h"
#include "file_notices.h"
#include "statistics_report.h"
#include "std_input.h"
#include "std_streams.h"
#include "streamed_text_view.h"
#include "tabs.h"

namespace cli {
namespace {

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

// "-o -" is standard output, FILE "-" standard input; everything else is the real file system,
// whose FIFOs are read as cat reads them.
class CliFileSystem : public engine::FileSystem {
  public:
    std::unique_ptr<engine::InputFile> openForReading(const std::string& name) override {
        return CommandLineFiles().openForReading(name);
    }
    std::unique_ptr<engine::OutputFile> createForWriting(const std::string& name) override {
        if (name == "-") return std::make_unique<StandardOutput>();
        return engine::RealFileSystemWaitingForWriters().createForWriting(name);
    }
};

// Notices are lines; a CR in a notice starts a new line.
void SayNotice(const Say& say, std::string_view text) {
    for (std::size_t cr; (cr = text.find('\r')) != std::string_view::npos;
         text.remove_prefix(cr + 1))
        say(text.substr(0, cr));
    say(text);
}

std::string Score(double score) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", score);
    return text;
}

// What a file operation could not do, as the window says it, then the system's reason.
void SayFailure(const Say& say, const std::string& notice, const std::string& reason) {
    SayNotice(say, notice);
    if (!reason.empty()) say("perekod-cli: " + reason);
}

// Length of the well-formed UTF-8 sequence at s[i], or 0.
std::size_t Utf8LengthAt(std::string_view s, std::size_t i) {
    const auto b = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const auto cont = [&](std::size_t k, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return k < s.size() && b(k) >= low && b(k) <= high;
    };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const bool second = c == 0xE0   ? cont(i + 1, 0xA0)
                            : c == 0xED ? cont(i + 1, 0x80, 0x9F)
                                        : cont(i + 1);
        return second && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const bool second = c == 0xF0   ? cont(i + 1, 0x90)
                            : c == 0xF4 ? cont(i + 1, 0x80, 0x8F)
                                        : cont(i + 1);
        return second && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string EscapedName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t n = Utf8LengthAt(name, i)) {
            shown.append(name.substr(i, n));
            i += n;
            continue;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(name[i++]);
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 15];
    }
    return shown;
}

std::string NamesEscaped(std::string message, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        const std::string shown = EscapedName(name);
        if (name.empty() || shown == name) continue;
        for (std::size_t at = 0; (at = message.find(name, at)) != std::string::npos;
             at += shown.size())
            message.replace(at, name.size(), shown);
    }
    return message;
}

CliSession::CliSession(engine::FileSystem* files)
    : files_(std::make_unique<CliFileSystem>()),
      used_(files ? *files : *files_),
      first_(std::make_unique<engine::FirstBlockFiles>(used_)),
      run_(std::make_unique<CliRun>(*first_)) {
    run_->letters = &mail::MailReader();
}

CliSession::~CliSession() = default;

namespace {

// A read's progress as perekod-cli follows it: nothing is shown; whether it began, and whether
// its lines are final.
class CliReadProgress : public engine::ReadProgress {
  public:
    explicit CliReadProgress(bool& certainlyText) : certainlyText_(certainlyText) {}
    void started(std::int64_t, std::int64_t) override { started_ = true; }
    void reached(std::int64_t) override {}
    void certainlyText() override { certainlyText_ = true; }
    bool wasStarted() const { return started_; }

  private:
    bool& certainlyText_;
    bool started_ = false;
};

// --from auto: the code of `file` chosen by the detector (or a code for each run of lines), said
// as it is chosen, into `read`. A file the detector cannot open, or is not sure of for a
// convert, ends the read with what is returned.
std::optional<FileRead> ChooseCode(CliSession& session, const CliOptions& o,
                                   const std::string& file, engine::ReadSettings& read,
                                   const Say& say) {
    const std::string shown = EscapedName(file);
    // The detector reads the first block, which the read then takes again: a stream is
    // opened once. It ranks the text the read shows, unpacked, as the window does.
    errno = 0;
    if (!session.first().takeFirstBlock(file, engine::PackedHeadBytes(o.unpack))) {
        SayFailure(say, engine::CannotOpenNotice(shown),
                   std::strerror(errno != 0 ? errno : ENOENT));
        return FileRead{false, 1, 0};
    }
    const engine::HeadCode head = engine::DetectHeadCode(session.first().firstBlock(), o.unpack);
    const engine::Detection& found = head.found;
    read.code = found.readCode();
    if (o.byLines && o.unpack != engine::Unpacking::Mail &&
        engine::LineCodesApply(head.shown, found)) {
        std::optional<engine::LineCodes> lines;
        if (session.first().size() >= 0) {
            lines = engine::DetectFileLineCodes(session.files(), file, o.unpack);
        } else if (o.unpack == engine::Unpacking::None) {
            // A stream is read once: held whole, looked at, then read from memory.
            session.first().takeRest();
            lines = engine::DetectLineCodes(session.first().firstBlock());
        }
        // A file in one code is read as --from auto reads it.
        if (lines && lines->mixed()) {
            read.lineCodes = lines->runs;
            read.code = lines->runs.front().code;
            say("perekod-cli: reading " + shown + " line by line: " +
                engine::LineCodesLine(*lines));
        }
    }
    const std::string detected =
        "detected " + std::string(found.ranked.front().name()) + " " +
        Score(found.ranked.front().score) +
        (found.runnerUp() ? "; runner-up " + std::string(found.runnerUp()->name()) + " " +
                                Score(found.runnerUp()->score)
                          : std::string());
    // A guess that is not sure writes nothing: a file read in a wrong code and written over
    // is lost. (A binary file is never certain: it is not read as Windows in silence.)
    if (o.verb == Verb::Convert && !found.certain && !o.force && read.lineCodes.empty()) {
        say("perekod-cli: " + shown + ": the code is not certain (" + detected +
            "); nothing was written (--force writes it in " +
            std::string(engine::CodeOf(read.code).name) + ", or name the code with --from)");
        return FileRead{false, 4, 0};
    }
    if (read.lineCodes.empty())
        say("perekod-cli: reading " + shown + " in " +
            std::string(engine::CodeOf(read.code).name) + " (" + detected + ")");
    return std::nullopt;
}

}  // namespace

FileRead ReadFile(CliSession& session, const CliOptions& o, const std::string& file,
                  const Say& say) {
    const std::string shown = EscapedName(file);
    engine::ReadSettings read;
    read.path = file;
    read.code = o.from;
    if (o.fromAuto) {
        if (std::optional<FileRead> ended = ChooseCode(session, o, file, read, say)) return *ended;
    }
    read.unpacking = o.unpack;
    read.numerate = o.numerate;
    read.clearColumns = o.clearColumns;
    read.rules = o.rules;
    read.trustCharset = o.trustCharset;
    // Lines bound for UTF-8 are made in UTF-8: the way there and back is spared.
    const bool toUtf8 = o.verb == Verb::Convert
                            ? o.to && engine::CodeOf(*o.to).decoding == engine::Decoding::Utf8 && !o.numerate
                            : o.verb == Verb::View && !o.raw;
    if (toUtf8) read.preferredForm = engine::LineForm::Utf8;
    // Only stats shows the report of every byte value.
    read.statistics = o.verb == Verb::Stats;
    CliRun& run = session.run();
    run.certainlyText = false;
    CliReadProgress progress(run.certainlyText);
    engine::ReadSinks sinks{session.lines(), run.hex, progress, run.letters};
    const engine::ReadResult got = engine::ReadText(run.block, read, sinks);
    if (progress.wasStarted()) {
        if (got.status == engine::ReadStatus::NotText) SayNotice(say, engine::kNotTextNotice);
        if (o.verb == Verb::Stats)
            run.report = engine::StatisticsReport(read.path, got.fileSize, got.lineEnds,
                                                  got.maxLineLength, got.byteCounts, read.rules,
                                                  read.code);
    }
    switch (got.status) {
        case engine::ReadStatus::CannotOpen:
            SayFailure(say, engine::CannotOpenNotice(shown), got.reason);
            return {false, 1, 0};
        case engine::ReadStatus::Empty:
            SayFailure(say, engine::EmptyFileNotice(shown), {});
            return {false, 1, 0};
        case engine::ReadStatus::NoByteOrderMark:
            SayFailure(say, engine::NoByteOrderMarkNotice(shown), {});
            return {false, 1, got.fileBytes};
        case engine::ReadStatus::NotMail:
            SayFailure(say, engine::NotMailNotice(shown), {});
            return {false, 1, got.fileBytes};
        case engine::ReadStatus::Completed:
        case engine::ReadStatus::NotText:
            break;
    }
    // The window shows the mail header lines it found once, for a file read without unpacking.
    if (!got.headerTexts.empty() && o.unpack == engine::Unpacking::None)
        SayNotice(say, engine::HeaderNotice(got.headerTexts));
    if (const engine::Relabelled& r = got.relabelled; r.parts > 0)
        say("perekod-cli: reading " + shown + ": a part labelled " + r.label + " read as " +
            std::string(engine::CodeOf(r.code).name) + ", the code it is in (line " +
            std::to_string(r.line) + ")" +
            (r.parts > 1 ? "; " + std::to_string(r.parts) + " such parts" : std::string()) +
            "; --trust-charset reads it as labelled");
    if (!got.losses.empty())
        say("perekod-cli: reading " + shown + ": " +
            engine::LossLine(got.losses, engine::CodeOf(engine::Code::Windows).name));
    if (got.cutShort) {
        // Its lines end early: nothing is written of them, and a view says so. The hex view,
        // shown from the file's mapping, says it once its rows are out.
        if (o.verb != Verb::Hex)
            say("perekod-cli: " + shown + " was cut short while it was read; " +
                (o.verb == Verb::Convert ? "nothing was written"
                                         : "the bytes it lost are not shown"));
        return {true, 1, got.fileBytes, true};
    }
    const int status = got.status == engine::ReadStatus::NotText ? 3
                       : o.strict && !got.losses.empty()         ? 4
                                                                 : 0;
    return {true, status, got.fileBytes};
}

namespace {

engine::WriteSettings WriteSettingsOf(const CliOptions& o, const std::string& out) {
    engine::WriteSettings write;
    write.path = out;
    write.code = *o.to;
    write.lineEnds = o.lines;
    write.byteOrderMark = o.byteOrderMark;
    write.rules = o.rules;
    write.keepTargetOnLoss = o.strict;
    write.omitLacking = o.omit;
    return write;
}

// What a convert's write came to, said as the window would, and the file's exit status.
int SayWrite(const CliOptions& o, const std::string& out, const Say& say, ConvertChoices choices,
             const FileRead& read, const engine::WriteResult& put) {
    const std::string shown = EscapedName(out);
    switch (put.status) {
        case engine::WriteStatus::NothingToWrite:
            SayNotice(say, engine::kNothingToWriteNotice);
            return 3;
        case engine::WriteStatus::CannotOpen:
            SayFailure(say, engine::CannotOpenNotice(shown), put.reason);
            return 1;
        case engine::WriteStatus::NotWrittenForLoss:
            say("perekod-cli: writing " + shown + ": " +
                engine::LossLine(put.losses, engine::CodeOf(*o.to).name, o.omit) +
                "; nothing was written (--strict)");
            return 4;
        case engine::WriteStatus::Written:
            break;
    }
    const std::string codeCaption(engine::WriteCodeCaption(*o.to));
    if (out != "-" && choices.sayWritten)
        say(engine::MessageToUtf8(engine::WrittenMessage(shown, codeCaption, put.bytes)));
    if (!put.losses.empty())
        say("perekod-cli: writing " + shown + ": " +
            engine::LossLine(put.losses, engine::CodeOf(*o.to).name, o.omit));
    return read.status;
}

// A write shows nothing of how far it has come.
class NoWriteProgress : public engine::WriteProgress {
  public:
    void started(std::int64_t) override {}
    void reached(std::int64_t) override {}
};

// Whether a read's outcome leaves nothing to write: --strict and the read lost a character
// (what it lost is lost already), a file cut short while it was read, or a file that is not a
// text and is to be skipped.
bool NotToWrite(const FileRead& read, ConvertChoices choices) {
    return read.status == 4 || read.cutShort || (read.status == 3 && choices.skipNotText);
}

// The lines of a streamed read, put out as they come. The output is opened at the first line
// (a read that gives none opens nothing) and held back while the read may still void the
// lines: until the file is certainly a text, and to the end with `holdToEnd`. A failure to open
// or write it is kept for the end, so that what the read has to say comes first, as when the
// whole file was read before the write.
class StreamedOutput : public engine::StreamedLines {
  public:
    StreamedOutput(CliSession& session, std::string out, bool holdToEnd)
        : certainlyText_(session.run().certainlyText),
          hex_(session.run().hex),
          files_(session.run().block.files()),
          out_(std::move(out)),
          holdToEnd_(holdToEnd) {}

    void take(engine::LineText line) final {
        ++lines_;
        keepHexViewSmall();
        if (!output_ && !cannotOpen_ && !failure_) open();
        if (!output_) {
            skip(line, lines_);
            return;
        }
        try {
            put(line, lines_);
            if (!holdToEnd_ && certainlyText_ && output_->holding()) output_->release();
        } catch (const engine::IoError&) {
            // The line's losses were noted before its bytes went.
            failure_ = std::current_exception();
            close();
        }
    }

    void drop() final {
        lines_ = 0;
        cannotOpen_ = false;
        reason_.clear();
        failure_ = nullptr;
        close();
        dropped();
    }

    // Once the read is done: what became of the output. With keepTargetOnLoss a loss among
    // `losses` leaves it unwritten.
    engine::WriteResult finish(engine::LossReport losses, bool keepTargetOnLoss) {
        engine::WriteResult result;
        result.path = out_;
        if (lines_ == 0) {
            result.status = engine::WriteStatus::NothingToWrite;
        } else if (keepTargetOnLoss && !losses.empty()) {
            result.status = engine::WriteStatus::NotWrittenForLoss;
            close();
        } else if (cannotOpen_) {
            result.status = engine::WriteStatus::CannotOpen;
            result.reason = reason_;
        } else if (failure_) {
            std::rethrow_exception(failure_);
        } else {
            flush(*output_);
            result.bytes = output_->size();
            output_->commit();
            close();
        }
        result.losses = std::move(losses);
        return result;
    }

  protected:
    // The output is open: what goes before the first line.
    virtual void start(HeldOutput& output) = 0;
    virtual void put(engine::LineText line, std::int64_t number) = 0;
    // A line with no output to go to.
    virtual void skip(engine::LineText, std::int64_t) {}
    // The lines put so far into the output.
    virtual void flush(HeldOutput& output) = 0;
    // The output is let go of.
    virtual void stop() = 0;
    // Every line so far is void.
    virtual void dropped() {}

  private:
    void open() {
        errno = 0;
        std::unique_ptr<engine::OutputFile> target = files_.createForWriting(out_);
        if (!target) {
            cannotOpen_ = true;
            reason_ = std::strerror(errno != 0 ? errno : EACCES);
            return;
        }
        output_ = std::make_unique<HeldOutput>(std::move(target));
        start(*output_);
    }

    // Destroyed uncommitted, the output leaves its target as it was.
    void close() {
        if (!output_) return;
        stop();
        output_.reset();
    }

    // The read dumps every byte into the hex view, which nobody looks at here: the rows added
    // so far are let go of every few MiB. The row being built stays, and with it at least its
    // last 4 bytes, which a UTF-8 or UTF-16 read may still mark after it ended a line.
    void keepHexViewSmall() {
        // Looked at every so many lines: short lines make this a per-line cost.
        if ((lines_ & 255) != 0) return;
        const std::int64_t at = hex_.data.dumpPosition();
        if (at - hexClearedAt_ < kHexKept || (at % 16 != 0 && at % 16 < 4)) return;
        hex_.clear();
        hexClearedAt_ = at;
    }

    static constexpr std::int64_t kHexKept = 4 << 20;

    const bool& certainlyText_;
    engine::StoredRows& hex_;
    engine::FileSystem& files_;
    const std::string out_;
    const bool holdToEnd_;
    std::int64_t lines_ = 0;
    std::unique_ptr<HeldOutput> output_;
    bool cannotOpen_ = false;
    std::string reason_;
    std::exception_ptr failure_;
    std::int64_t hexClearedAt_ = 0;
};

// convert's lines in the write code, through a block buffer of their own: the session's block
// buffer is the read's.
class ConvertedLines : public StreamedOutput {
  public:
    ConvertedLines(CliSession& session, const CliOptions& o, const engine::WriteSettings& write)
        : StreamedOutput(session, write.path, o.strict),
          writer_(write, o.numerate),
          block_(session.run().block.files()),
          tabs_(o.tabs) {}

    engine::LossReport& losses() { return losses_; }

  private:
    engine::LineText shown(engine::LineText line) {
        if (!tabs_) return line;
        engine::ExpandTabs(line, expanded_);
        return {expanded_, line.form()};
    }
    void start(HeldOutput& output) override {
        block_.startWriting(output);
        writer_.putStart(block_);
    }
    void put(engine::LineText line, std::int64_t number) override {
        writer_.putLine(block_, shown(line), number, losses_);
    }
    // Its losses are still told.
    void skip(engine::LineText line, std::int64_t number) override {
        writer_.noteLosses(shown(line), number, losses_);
    }
    void flush(HeldOutput&) override { block_.Flush(); }
    void stop() override { block_.stopWriting(); }
    void dropped() override { losses_ = {}; }

    const engine::LineWriter writer_;
    engine::BlockFile block_;
    const bool tabs_;
    std::string expanded_;
    engine::LossReport losses_;
};

// view's lines, UTF-8 or as they are held, one per line.
class PrintedLines : public StreamedOutput {
  public:
    PrintedLines(CliSession& session, const std::string& out, bool raw)
        : StreamedOutput(session, out, false), raw_(raw) {}

  private:
    void start(HeldOutput& output) override { output_ = &output; }
    void put(engine::LineText text, std::int64_t) override {
        const std::string_view line = text.bytes();
        if (raw_) {
            // Straight into the buffer's spare room: most lines are short, and the per-line
            // steps are what they cost.
            const std::size_t at = buffer_.size();
            if (buffer_.capacity() - at < line.size() + 1) buffer_.reserve(at + line.size() + 1);
            buffer_.resize(at + line.size() + 1);
            char* to = buffer_.data() + at;
            // An empty line may have no storage, and memcpy must not see null.
            if (!line.empty()) std::memcpy(to, line.data(), line.size());
            to[line.size()] = '\n';
        } else {
            engine::AppendShown(buffer_, text, engine::Controls::Picture);
            buffer_ += '\n';
        }
        if (buffer_.size() >= kBuffer) flush(*output_);
    }
    void flush(HeldOutput& output) override {
        output.writeBlock(reinterpret_cast<const std::uint8_t*>(buffer_.data()), buffer_.size());
        buffer_.clear();
    }
    void stop() override { buffer_.clear(); }

    static constexpr std::size_t kBuffer = 1 << 20;
    const bool raw_;
    std::string buffer_;
    HeldOutput* output_ = nullptr;
};

}  // namespace

int ConvertFile(const CliOptions& o, const std::string& in, const std::string& out, const Say& say,
                ConvertChoices choices, std::int64_t* bytesRead) {
    if (o.unpack == engine::Unpacking::Mail)
        return ConvertThroughViews(o, in, out, say, choices, bytesRead);
    CliSession session(choices.files);
    const engine::WriteSettings write = WriteSettingsOf(o, out);
    ConvertedLines lines(session, o, write);
    engine::StreamedTextView view(lines);
    session.streamLinesTo(view);
    const FileRead read = ReadFile(session, o, in, say);
    if (bytesRead) *bytesRead = read.bytes;
    if (!read.opened) return read.status;
    if (NotToWrite(read, choices)) return read.status;
    return SayWrite(o, out, say, choices, read,
                    lines.finish(std::move(lines.losses()), write.keepTargetOnLoss));
}

int ConvertThroughViews(const CliOptions& o, const std::string& in, const std::string& out,
                        const Say& say, ConvertChoices choices, std::int64_t* bytesRead) {
    CliSession session(choices.files);
    const FileRead read = ReadFile(session, o, in, say);
    if (bytesRead) *bytesRead = read.bytes;
    if (!read.opened) return read.status;
    if (NotToWrite(read, choices)) return read.status;
    CliRun& run = session.run();
    if (o.tabs) engine::ExpandTabsOfLines(run.text);
    // A numbered read put the numbers in front of the lines; the write takes them off.
    NoWriteProgress progress;
    return SayWrite(o, out, say, choices, read,
                    engine::WriteText(run.block, WriteSettingsOf(o, out), run.text, o.numerate,
                                      progress));
}

int ViewFile(const CliOptions& o, const std::string& out, const Say& say) {
    CliSession session;
    PrintedLines lines(session, out, o.raw);
    engine::StreamedTextView view(lines);
    session.streamLinesTo(view);
    const FileRead read = ReadFile(session, o, o.file, say);
    if (!read.opened) return read.status;
    const engine::WriteResult put = lines.finish({}, false);
    if (put.status == engine::WriteStatus::CannotOpen) {
        SayFailure(say, engine::CannotOpenNotice(out), put.reason);
        return 1;
    }
    return read.status;
}

}  // namespace cli
