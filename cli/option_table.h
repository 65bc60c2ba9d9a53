#pragma once
// perekod-cli's commands and options, one row each: the parser reads its command line by
// them, and --help, the man page and the bash completion name them from here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli_options.h"

namespace cli {

// A set of commands, one bit each.
using Verbs = unsigned;
constexpr Verbs VerbBit(Verb v) {
    return 1u << static_cast<unsigned>(v);
}
// The commands that read a file into lines.
inline constexpr Verbs kReading =
    VerbBit(Verb::View) | VerbBit(Verb::Hex) | VerbBit(Verb::Stats) | VerbBit(Verb::Convert);

struct VerbInfo {
    Verb verb;
    std::string_view name;
};

// Every command, in the order the messages list them.
std::span<const VerbInfo> AllVerbs();

// "view, hex, stats, convert, detect or repair" style lists.
std::string Listed(std::span<const std::string_view> words, std::string_view last = " or ");

// What the setters fill, and what they must remember between options.
struct ParseState {
    ParseResult& result;
    bool exact = false;    // --exact given
    bool classic = false;  // --classic given
    bool lines = false;    // --lines given
};

enum class Arity : std::uint8_t { Flag, Value };

// What bash completes as an option's value.
enum class Completion : std::uint8_t { Words, Files, Folders };

struct OptionInfo {
    std::string_view name;       // as typed: "--from", "-o"
    std::string_view shortName;  // its one-letter spelling ("-f"), or empty
    // The commands it goes with; none: it stands alone, as --help does, whatever else is given.
    Verbs verbs;
    Arity arity;
    std::string_view valueName;  // a value's name in the help and the man page ("CODE")
    // What a value may be, as the messages say it ("dos or unix").
    std::string (*what)();
    Completion completion;
    // The words bash offers for the value, separated by blanks.
    std::string (*words)();
    // Takes the option as typed and its value (empty for a flag); returns the error, if any.
    std::string (*set)(ParseState& state, const std::string& typed, const std::string& value);
    // One sentence or a few for --help; @WHAT@ stands for what().
    std::string_view help;

    bool standsAlone() const { return verbs == 0; }
    bool takes(Verb verb) const { return (verbs & VerbBit(verb)) != 0; }
};

// Every option, in the order --help lists them.
std::span<const OptionInfo> AllOptions();

// The option of that name or short name, or null.
const OptionInfo* FindOption(std::string_view typed);

// The help lines of every option, as --help prints them.
std::string OptionsHelp();

// A value of -j: 1 to kMaxJobs, else 0.
int ParseJobs(const std::string& value);
// An unpacking by its option name (none, base64, uu, qp, mail).
std::optional<engine::Unpacking> UnpackingNamed(std::string_view name);

}  // namespace cli
