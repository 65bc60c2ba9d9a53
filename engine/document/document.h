#pragma once
// The document operations: reading a file into lines and hex rows and writing lines out, with
// explicit settings in and a result out. The application's commands (read_command.h,
// write_command.h) wrap them with the prompts, menu marks and notices of the window; perekod-cli
// calls them directly.

#include <array>
#include <cstdint>
#include <string>

#include "code_id.h"
#include "line_codes.h"
#include "line_text.h"
#include "block_file.h"
#include "line_sinks.h"
#include "losses.h"
#include "rules.h"
#include "unpacking.h"

namespace engine {

struct ReadSettings {
    std::string path;
    Code code = Code::Windows;
    Unpacking unpacking = Unpacking::None;
    bool numerate = false;
    bool clearColumns = false;
    Rules rules = Rules::Classic;
    // True rules: the form the lines are made in when either can hold them. Windows is compact;
    // UTF-8 spares a reader that writes UTF-8 the way there and back.
    LineForm preferredForm = LineForm::Windows;
    bool fastPath = true;  // false forces the general byte loop (tests compare)
    // The statistics report of every byte value; a read whose report nobody looks at (a
    // conversion) is spared counting them.
    bool statistics = true;
    // Mail: every text part read in the charset it names, even where the detector is sure the
    // label is wrong.
    bool trustCharset = false;
    // A read by lines (line_codes.h): with more than one run, each run of lines is read in its
    // own code, the first in place of `code`.
    std::vector<CodeRun> lineCodes = {};
};

// Mail: the text parts read in another code than the charset they name.
struct Relabelled {
    std::int64_t parts = 0;
    // The first of them: its label as the letter gives it (printable ASCII), the code it was
    // read in, and its first line in the text view.
    std::string label;
    Code code = Code::Windows;
    std::int64_t line = 0;
};

enum class ReadStatus {
    Completed,
    NotText,     // completed, but stopped early by the test for files that are not text
    CannotOpen,  // nothing was changed; `reason` says why
    Empty,       // a regular file of size 0, or a stream that gave no byte; nothing was changed
    NoByteOrderMark,  // read as UTF-16, but the file does not start with a byte-order mark
    NotMail,  // read as a letter, but it does not look like one; the views are empty
};

struct ReadResult {
    ReadStatus status = ReadStatus::Completed;
    std::string reason;          // the operating system's message for CannotOpen
    std::int64_t fileBytes = 0;  // bytes taken from the file
    std::int64_t fileSize = 0;   // the file's size; a stream's is what it gave
    std::int64_t lines = 0;      // lines put into the text view
    std::int64_t lineEnds = 0;
    std::int64_t headerLines = 0;  // lines marked as mail header lines
    LossReport losses;
    // For the statistics report: how often each byte value came, and the longest line.
    std::array<std::int64_t, 256> byteCounts{};
    std::int64_t maxLineLength = 0;
    // The first of the lines marked as mail header lines, as the text view holds them, while
    // they come to fewer than 500 bytes.
    std::vector<std::string> headerTexts;
    Relabelled relabelled;
    // The file got shorter while it was read (another program cut it): the lines end early, and
    // lines kept in its mapping may read as zeros where it lost its bytes.
    bool cutShort = false;
    bool opened() const { return status == ReadStatus::Completed || status == ReadStatus::NotText; }
};

// How a read tells how far it has come.
class ReadProgress {
  public:
    virtual ~ReadProgress() = default;
    // The file is open and the read begins: `size` is the file's (-1 for a stream), `max` what
    // `reached` will count up to. Not called when the file cannot be read at all.
    virtual void started(std::int64_t size, std::int64_t max) = 0;
    virtual void reached(std::int64_t position) = 0;
    // From here on the read can no longer find that the file is no text: the lines given so far
    // and from now on stay.
    virtual void certainlyText() = 0;
};

class LetterReader;

// What a read fills: the lines, the hex dump's bytes, and the progress told; the reader of
// letters for the mail unpacking, where the program has one.
struct ReadSinks {
    TextLines& lines;
    HexDump& hex;
    ReadProgress& progress;
    const LetterReader* letters = nullptr;
};

// The read itself: the file through the block buffer into the sinks, with all it found in the
// result. It shows nothing and asks nothing.
ReadResult ReadText(BlockFile& block, const ReadSettings& settings, ReadSinks& sinks);

struct WriteSettings {
    std::string path;
    Code code = Code::Windows;
    LineEnds lineEnds = LineEnds::Dos;
    bool byteOrderMark = false;     // UTF-8 only: start the file with EF BB BF (UTF-16 has one always)
    Rules rules = Rules::Classic;
    bool keepTargetOnLoss = false;  // a write that loses a character leaves the target as it was
    // The true rules: a character the target lacks is left out (counted as lost) instead of
    // its look-alike or "?", as iconv -c leaves it out.
    bool omitLacking = false;
};

enum class WriteStatus {
    Written,
    NothingToWrite,     // the text view is empty
    CannotOpen,         // the target cannot be written (or the code cannot); `reason` says why;
                        // it is unchanged
    NotWrittenForLoss,  // keepTargetOnLoss: characters would be lost, the target is unchanged
};

struct WriteResult {
    WriteStatus status = WriteStatus::Written;
    std::string reason;
    std::string path;
    std::int64_t bytes = 0;
    LossReport losses;
};

// How a write tells how far it has come: started once the target is open, then each line.
class WriteProgress {
  public:
    virtual ~WriteProgress() = default;
    virtual void started(std::int64_t lines) = 0;
    virtual void reached(std::int64_t line) = 0;
};

// The write itself: `lines` (without the numbering that a numbered read put in front, when
// `numbered`) in the settings' code; the target is replaced only once every byte was written.
// It shows nothing and asks nothing.
WriteResult WriteText(BlockFile& block, const WriteSettings& settings, const TextLines& lines,
                      bool numbered, WriteProgress& progress);

}  // namespace engine
