#pragma once
// The document operations: reading a file into the views and writing the text view's lines out,
// with explicit settings in and a result out. The menu commands (read_command.h,
// write_command.h) wrap them with the prompts, menu marks and notices of the window; recode-cli
// calls them directly.

#include <cstdint>
#include <string>

#include "code_id.h"
#include "line_text.h"
#include "losses.h"
#include "rules.h"
#include "session.h"
#include "viewer_state.h"

namespace engine {

struct ReadSettings {
    std::string path;
    Code code = Code::Windows;
    Unpacking unpacking = Unpacking::None;
    bool numerate = false;
    bool clearColumns = false;
    ViewMode viewMode = ViewMode::Text;  // the view brought to the front when the read ends
    Rules rules = Rules::Classic;
    // True rules: the form the lines are made in when either can hold them. Windows is compact;
    // UTF-8 spares a reader that writes UTF-8 the way there and back.
    LineForm preferredForm = LineForm::Windows;
    bool fastPath = true;  // false forces the general byte loop (tests compare)
    // The statistics report of every byte value; a read whose report nobody looks at (a
    // conversion) is spared counting them.
    bool statistics = true;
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
    std::int64_t lines = 0;      // lines put into the text view
    std::int64_t lineEnds = 0;
    std::int64_t headerLines = 0;  // lines marked as mail header lines
    LossReport losses;
    bool opened() const { return status == ReadStatus::Completed || status == ReadStatus::NotText; }
};

// Fills the text and hex views, the statistics report and the state's counters from the file.
// Shows the gauge while it works and the "not a text" notice when the read stops for that.
ReadResult ReadDocument(Session& s, const ReadSettings& settings);

struct WriteSettings {
    std::string path;
    Code code = Code::Windows;
    LineEnds lineEnds = LineEnds::Dos;
    bool byteOrderMark = false;     // UTF-8 only: start the file with EF BB BF (UTF-16 has one always)
    Rules rules = Rules::Classic;
    bool keepTargetOnLoss = false;  // a write that loses a character leaves the target as it was
};

enum class WriteStatus {
    Written,
    NothingToWrite,     // the text view is empty
    CannotOpen,         // the target cannot be written; `reason` says why; it is unchanged
    NotWrittenForLoss,  // keepTargetOnLoss: characters would be lost, the target is unchanged
};

struct WriteResult {
    WriteStatus status = WriteStatus::Written;
    std::string reason;
    std::string path;
    std::int64_t bytes = 0;
    LossReport losses;
};

// Writes the text view's lines (without the numbering that a numbered read put in front) in the
// settings' code; the target is replaced only once every byte was written.
WriteResult WriteDocument(Session& s, const WriteSettings& settings);

}  // namespace engine
