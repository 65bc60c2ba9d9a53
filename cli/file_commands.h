#pragma once
// Reading one file into a session and writing it out, as perekod-cli's verbs do. What they have
// to say goes to a Say line by line, so that one file says it at once and a batch keeps it for
// its summary.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli_options.h"
#include "first_block_files.h"
#include "memory_ports.h"

namespace cli {

// One line: the program's bytes (Windows-1251 texts with file names) or UTF-8 made of them.
using Say = std::function<void(std::string_view)>;

// A session whose "-" is standard output and whose notices go to `say`.
class CliSession {
  public:
    explicit CliSession(const Say& say);
    ~CliSession();
    engine::MemorySession& run() { return *run_; }
    // The files the session reads, which can hand out a file's first block in advance.
    engine::FirstBlockFiles& first() { return *first_; }
    // The files as they are, without the first block held.
    engine::FileSystem& files() { return *files_; }
    // What the commands take: the in-memory views, or `lines` in place of the text view once
    // streamLinesTo was called.
    engine::Session& session() { return streamed_ ? *streamed_ : run_->s; }
    void streamLinesTo(engine::TextView& lines);

  private:
    std::unique_ptr<engine::FileSystem> files_;
    std::unique_ptr<engine::FirstBlockFiles> first_;
    std::unique_ptr<engine::MemorySession> run_;
    std::optional<engine::Session> streamed_;
};

struct FileRead {
    bool opened = false;
    int status = 0;  // 1 not opened, 3 not a text, 4 lost under --strict, else 0
    std::int64_t bytes = 0;
};

// Reads `file` with o's read settings, saying what the window would show and the read's losses.
FileRead ReadFile(CliSession& session, const CliOptions& o, const std::string& file,
                  const Say& say);

struct ConvertChoices {
    bool skipNotText = false;  // a file that is not text is not written (status 3)
    bool sayWritten = true;    // the window's "written" caption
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
