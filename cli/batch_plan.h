#pragma once
// Which files a batch convert reads and where each one goes: the FILEs as given, folders walked
// with -r, each output's folder made before any file is converted. A walk takes regular files
// only: a symbolic link met in a folder could lead a write out of the tree, so it is passed over
// (a FILE given as a link is followed).
//
// Another program may change the tree while the files are converted. So each file is kept with
// the folder it was found in, the folders below the one named, and which file it was; it is read
// and replaced through that folder's descriptor, never through a link, and only while it is the
// file the plan found (see folder_files.h).

#include <cstdint>
#include <string>
#include <vector>

#include "cli_options.h"
#include "folder_files.h"

namespace cli {

// A name reached from a folder the user named.
struct BatchPlace {
    std::string folder;               // opened as named: its links are followed
    std::vector<std::string> below;   // then each of these, none through a link
    std::string name;                 // the file's name in the last folder
    engine::FileIdentity folderSeen;  // the last folder as the plan found it; zero: any
};

struct BatchFile {
    std::string in, out;
    std::int64_t size = 0;  // for the progress line; 0 when unknown
    // Set when the file cannot be converted at all (a folder without -r, an output name taken
    // twice, an output folder that cannot be made): what to say, as lines.
    std::vector<std::string> failure;
    // Set when a folder's walk passes the entry over (a symbolic link, a device, a FIFO): why.
    std::string skipped;
    // Where a regular file was found (byFolder set), and where -d writes it.
    bool byFolder = false;
    BatchPlace from, to;
    engine::FileIdentity seen;  // the file found under `in`
};

// o.files in the order given, each folder's files in name order.
std::vector<BatchFile> PlanBatch(const CliOptions& o);

// The last folder of `place` (with `create`, the folders missing on the way are made). Invalid
// with errno set when it cannot be opened: ELOOP for a symbolic link on the way below the named
// folder, whose path then goes to `link`.
engine::Folder OpenPlace(const BatchPlace& place, bool create, std::string* link = nullptr);

// What is said of a symbolic link met in the output folder (after "perekod-cli: ").
std::string LinkInOutputSaid(const std::string& link);

}  // namespace cli
