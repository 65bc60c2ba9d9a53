#pragma once
// Reading one file and writing it out, as perekod-cli's verbs do, by the engine's document
// operations. What they have to say goes to a Say line by line, so that one file says it at once
// and a batch keeps it for its summary.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "block_file.h"
#include "cli_options.h"
#include "first_block_files.h"
#include "letter_reader.h"
#include "stored_lines.h"

namespace cli {

// One line: the program's bytes (Windows-1251 texts with file names) or UTF-8 made of them.
using Say = std::function<void(std::string_view)>;

// A file name as the messages give it: each byte that is no part of well-formed UTF-8 as \xHH.
// Put among Windows-1251 texts, such a byte would read as a Russian letter ("badяюname" for
// the bytes FF FE), and the name the user sees would be no name on the disk.
std::string EscapedName(std::string_view name);

// `message` (English, with file names) with each of `names` in it escaped as EscapedName does.
std::string NamesEscaped(std::string message, std::initializer_list<std::string_view> names);

// What one file's read fills and finds: the block buffer, the lines and hex rows, and what the
// verbs look at afterwards.
struct CliRun {
    explicit CliRun(engine::FileSystem& files) : block(files) {}
    engine::BlockFile block;
    engine::StoredLines text;
    engine::StoredRows hex;
    const engine::LetterReader* letters = nullptr;
    // The read can no longer stop as not a text: the lines it gave out are final.
    bool certainlyText = false;
    // stats: the report of every byte value of the last read.
    std::vector<std::string> report;
};

// One file's run, whose "-" is standard output; it opens files through `files` when given (a
// batch's, by their folders).
class CliSession {
  public:
    explicit CliSession(engine::FileSystem* files = nullptr);
    ~CliSession();
    CliRun& run() { return *run_; }
    // The files the session reads, which can hand out a file's first block in advance.
    engine::FirstBlockFiles& first() { return *first_; }
    // The files as they are, without the first block held.
    engine::FileSystem& files() { return used_; }
    // Where the read puts its lines: run().text, or `lines` once streamLinesTo was called.
    engine::TextLines& lines() { return streamed_ ? *streamed_ : run_->text; }
    void streamLinesTo(engine::TextLines& lines) { streamed_ = &lines; }

  private:
    std::unique_ptr<engine::FileSystem> files_;
    engine::FileSystem& used_;
    std::unique_ptr<engine::FirstBlockFiles> first_;
    std::unique_ptr<CliRun> run_;
    engine::TextLines* streamed_ = nullptr;
};

struct FileRead {
    bool opened = false;
    // 1 not opened or cut short while read, 3 not a text, 4 lost under --strict, else 0
    int status = 0;
    std::int64_t bytes = 0;
    bool cutShort = false;  // another program cut the file while it was read (said already)
};

// Reads `file` with o's read settings, saying what the window would show and the read's losses.
FileRead ReadFile(CliSession& session, const CliOptions& o, const std::string& file,
                  const Say& say);

struct ConvertChoices {
    bool skipNotText = false;  // a file that is not text is not written (status 3)
    bool sayWritten = true;    // the window's "written" caption
    engine::FileSystem* files = nullptr;  // the files to open, when not the real ones by name
};

// convert: reads `in`, writes `out`; returns the exit status for this one file. A file that is
// not a text is not written: the notice that there is nothing to write, or with
// choices.skipNotText not even that. Each line is written as the read gives it, in memory that
// does not grow with the file; a letter (--unpack mail) is taken whole by its nature and goes
// through the views.
int ConvertFile(const CliOptions& o, const std::string& in, const std::string& out, const Say& say,
                ConvertChoices choices = {}, std::int64_t* bytesRead = nullptr);

// The same through the views: the whole file read into them, then written.
int ConvertThroughViews(const CliOptions& o, const std::string& in, const std::string& out,
                        const Say& say, ConvertChoices choices = {},
                        std::int64_t* bytesRead = nullptr);

// view of a file that is not a letter: its lines as the text view would show them, one per line
// of `out` ("-": standard output), UTF-8 or with o.raw as they are held, each put out as the read
// gives it. Returns the exit status.
int ViewFile(const CliOptions& o, const std::string& out, const Say& say);

}  // namespace cli
