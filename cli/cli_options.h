#pragma once
// The command line of perekod-cli.

#include <optional>
#include <string>
#include <vector>

#include "code_id.h"
#include "rules.h"
#include "unpacking.h"

namespace cli {

enum class Verb { View, Hex, Stats, Convert, Detect, Repair };

struct CliOptions {
    Verb verb = Verb::View;
    engine::ReadCode from = engine::ReadCode::Windows;
    bool fromAuto = false;  // --from auto: the detector chooses `from`
    // --from auto-lines: the detector chooses a code for each run of lines (and `from` for a
    // file in one code, as --from auto does).
    bool byLines = false;
    engine::Unpacking unpack = engine::Unpacking::None;
    bool numerate = false;
    bool clearColumns = false;
    bool raw = false;
    std::optional<engine::WriteCode> to;
    bool byteOrderMark = false;
    // The true rules unless --classic asks for the old byte rules and limits.
    engine::Rules rules = engine::Rules::True;
    bool strict = false;
    // --force: convert --from auto writes the detector's best reading even when it is not
    // certain.
    bool force = false;
    // --unpack mail: every text part in the charset it names, even where the detector is sure
    // the label is wrong.
    bool trustCharset = false;
    // -c: a character the target lacks is left out, as iconv -c leaves it, not replaced.
    bool omit = false;
    engine::LineEnds lines = engine::LineEnds::Dos;
    bool tabs = false;
    std::string output;  // convert of one FILE without -o: "-", standard output
    // The one FILE of view, hex, stats and convert; "-" (also when none is given) is standard
    // input.
    std::string file;
    // detect, and convert with -d DIR or --in-place: every FILE (for detect, file is the first).
    std::vector<std::string> files;
    bool all = false;  // detect --all

    bool batch() const { return !outputDir.empty() || inPlace; }
    std::string outputDir;
    bool inPlace = false;
    bool recursive = false;
    int jobs = 0;  // 0: one per core
    bool quiet = false;
};

// The most files converted at once.
inline constexpr int kMaxJobs = 256;

struct ParseResult {
    bool help = false;
    bool version = false;
    bool listCodes = false;  // --list-codes
    std::string error;       // one line; empty when the command line is good
    CliOptions options;
};

// inputIsTerminal: no FILE is then a usage error, not a read of what the user types (an
// explicit "-" reads it).
ParseResult ParseCommandLine(const std::vector<std::string>& args, bool inputIsTerminal = false);

// The usage text; the lists of codes come from the table of codes.
std::string Usage();

// "perekod-cli VERSION".
std::string VersionLine();

// The table of codes for scripts, one row a line, tab-separated: name, glibc iconv name ("-" when
// glibc has none), the name of the family's first code, how it is decoded (bytes, latin, besm6,
// utf8 or utf16), r and w for read and written, then the aliases separated by blanks.
std::string CodeList();

}  // namespace cli
