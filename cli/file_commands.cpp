#include "file_commands.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "codes.h"
#include "detect_code.h"
#include "document.h"
#include "io_error.h"
#include "line_operations.h"
#include "loss_text.h"
#include "mail_reader.h"
#include "notices.h"
#include "std_streams.h"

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
    if (!reason.empty()) say("recode-cli: " + reason);
}

}  // namespace

CliSession::CliSession(const Say& say)
    : files_(std::make_unique<CliFileSystem>()),
      first_(std::make_unique<engine::FirstBlockFiles>(*files_)),
      run_(std::make_unique<engine::MemorySession>(*first_)) {
    run_->dialogs.onNotice = [say](const engine::Notice& notice) { SayNotice(say, notice.text); };
    run_->s.letters = &mail::MailReader();
}

CliSession::~CliSession() = default;

FileRead ReadFile(CliSession& session, const CliOptions& o, const std::string& file,
                  const Say& say) {
    auto& [state, block, text, hex, help, window, dialogs, s] = session.run();
    engine::ReadSettings read;
    read.path = file;
    read.code = o.from;
    if (o.fromAuto) {
        // The detector reads the first block, which the read then takes again: a stream is
        // opened once.
        errno = 0;
        if (!session.first().takeFirstBlock(file, engine::kDetectBytes)) {
            SayFailure(say, engine::CannotOpenNotice(file),
                       std::strerror(errno != 0 ? errno : ENOENT));
            return {false, 1, 0};
        }
        const engine::Detection found = engine::DetectCode(session.first().firstBlock());
        read.code = found.readCode();
        say("recode-cli: reading " + file + " in " + std::string(engine::CodeOf(read.code).name) +
            " (detected " + std::string(found.ranked.front().name()) + " " +
            Score(found.ranked.front().score) +
            (found.runnerUp() ? "; runner-up " + std::string(found.runnerUp()->name()) + " " +
                                    Score(found.runnerUp()->score)
                              : std::string()) +
            ")");
    }
    read.unpacking = o.unpack;
    read.numerate = o.numerate;
    read.clearColumns = o.clearColumns;
    read.exact = o.exact;
    state.InputFileName = file;
    engine::ReadResult got = engine::ReadDocument(s, read);
    switch (got.status) {
        case engine::ReadStatus::CannotOpen:
            SayFailure(say, engine::CannotOpenNotice(file), got.reason);
            return {false, 1, 0};
        case engine::ReadStatus::Empty:
            SayFailure(say, engine::EmptyFileNotice(file), {});
            return {false, 1, 0};
        case engine::ReadStatus::NoByteOrderMark:
            SayFailure(say, engine::NoByteOrderMarkNotice(file), {});
            return {false, 1, got.fileBytes};
        case engine::ReadStatus::NotMail:
            SayFailure(say, engine::NotMailNotice(file), {});
            return {false, 1, got.fileBytes};
        case engine::ReadStatus::Completed:
        case engine::ReadStatus::NotText:
            break;
    }
    // The window shows the mail header lines it found once, for a file read without unpacking.
    if (!state.HeaderNotice.empty() && o.unpack == engine::Unpacking::None)
        SayNotice(say, state.HeaderNotice);
    if (!got.losses.empty())
        say("recode-cli: reading " + file + ": " +
            engine::LossLine(got.losses, engine::CodeOf(engine::Code::Windows).name));
    const int status = got.status == engine::ReadStatus::NotText ? 3
                       : o.strict && !got.losses.empty()         ? 4
                                                                 : 0;
    return {true, status, got.fileBytes};
}

int ConvertFile(const CliOptions& o, const std::string& in, const std::string& out, const Say& say,
                ConvertChoices choices, std::int64_t* bytesRead) {
    CliSession session(say);
    const FileRead read = ReadFile(session, o, in, say);
    if (bytesRead) *bytesRead = read.bytes;
    if (!read.opened) return read.status;
    // Strict: what the read lost is lost already; nothing is written.
    if (read.status == 4 || (read.status == 3 && choices.skipNotText)) return read.status;
    engine::Session& s = session.run().s;
    if (o.tabs) engine::mnuTabsClick(s);
    engine::WriteSettings write;
    write.path = out;
    write.code = *o.to;
    write.lineEnds = o.lines;
    write.byteOrderMark = o.byteOrderMark;
    write.exact = o.exact;
    write.keepTargetOnLoss = o.strict;
    engine::WriteResult put = engine::WriteDocument(s, write);
    switch (put.status) {
        case engine::WriteStatus::NothingToWrite:
            SayNotice(say, engine::kNothingToWriteNotice);
            return 3;
        case engine::WriteStatus::CannotOpen:
            SayFailure(say, engine::CannotOpenNotice(out), put.reason);
            return 1;
        case engine::WriteStatus::NotWrittenForLoss:
            say("recode-cli: writing " + out + ": " +
                engine::LossLine(put.losses, engine::CodeOf(*o.to).name) +
                "; nothing was written (--strict)");
            return 4;
        case engine::WriteStatus::Written:
            break;
    }
    const std::string codeCaption(engine::WriteCodeCaption(*o.to));
    if (out != "-" && choices.sayWritten)
        say(engine::MessageToUtf8(engine::WrittenMessage(out, codeCaption, put.bytes)));
    if (!put.losses.empty())
        say("recode-cli: writing " + out + ": " +
            engine::LossLine(put.losses, engine::CodeOf(*o.to).name));
    return read.status;
}

}  // namespace cli
