#pragma once
// The read command of the menu: the read (document.h) with the prompt for a file, the menu's
// marks and the notices around it.

#include <optional>

#include "document_shells.h"
#include "session.h"

namespace engine {

enum class ReadOutcome {
    Completed,
    NotText,    // completed, but stopped early by the test for files that are not text
    Failed,     // the file could not be opened or is empty
    Cancelled,  // no input file was chosen
};

// sender: the read-code item clicked, or none to read again in the checked code.
// fastPath: false forces the general byte loop (tests compare the two).
// result: where given, receives what the read gave.
ReadOutcome mnuReadClick(Session& s, std::optional<ReadCode> sender, bool fastPath = true,
                         ReadResult* result = nullptr);

// Reads the file with each run of lines in its own code (line_codes.h); the first run's code is
// checked in the menu. Reads again keep the runs until a code is chosen or another file.
ReadOutcome mnuReadByLinesClick(Session& s, std::vector<CodeRun> runs, ReadResult* result = nullptr);

// Asks for the next input file and makes it current. fromNewFileItem: started by the menu item
// itself (which then reads the new file), not by the read command asking for a name.
void mnuNewFileClick(Session& s, bool fromNewFileItem);
// Makes `name` the input file, as a name chosen in the dialog does, without reading it (a file
// dropped on the window, or one of the recent files).
void ChooseInputFile(Session& s, const std::string& name);

}  // namespace engine
