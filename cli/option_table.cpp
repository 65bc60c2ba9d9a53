/*
 * Describes the command line as a table of rows, each with an option's texts, completion words and
 * setter, and derives the help text from the same rows. A lookup by the typed name yields a row;
 * its setter checks the value, writes it into the ParseState and returns an empty string, or else
 * the error message. The setters of one command line must share one state, because some record
 * there that they ran and a later one may depend on it. The help walks the rows in order, fills in
 * the possible values and wraps the text.
 */
#include "option_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "codes.h"

namespace cli {
namespace {

// The order here is the order in which VerbNames lists commands. Each row names its own Verb, so
// the order need not follow the enum's values.
constexpr VerbInfo kVerbs[] = {{Verb::View, "view"},     {Verb::Hex, "hex"},
                               {Verb::Stats, "stats"},   {Verb::Convert, "convert"},
                               {Verb::Detect, "detect"}, {Verb::Repair, "repair"}};

constexpr Verbs kConvert = VerbBit(Verb::Convert);

// A word the user types and the value it stands for. Choose, NamesOf and the help all read the
// same array, so a new row is accepted, listed in messages and offered for completion at once.
template <typename T>
struct Choice {
    std::string_view name;
    T value;
};

constexpr Choice<engine::Unpacking> kUnpackings[] = {{"none", engine::Unpacking::None},
                                                     {"base64", engine::Unpacking::Base64},
                                                     {"uu", engine::Unpacking::Uu},
                                                     {"qp", engine::Unpacking::QuotedPrintable},
                                                     {"mail", engine::Unpacking::Mail}};
constexpr Choice<engine::LineEnds> kLineEnds[] = {{"dos", engine::LineEnds::Dos},
                                                  {"unix", engine::LineEnds::Unix}};

// The names in table order. The views point at the table's string literals, so they stay valid
// after the vector, which callers use as a temporary within one expression, is gone.
template <typename T, std::size_t N>
std::vector<std::string_view> NamesOf(const Choice<T> (&choices)[N]) {
    std::vector<std::string_view> names;
    for (const auto& c : choices) names.push_back(c.name);
    return names;
}

// A blank goes before each word except the first, so "dos" and "unix" give "dos unix" with nothing
// to trim at either end.
std::string Blanked(std::span<const std::string_view> words) {
    std::string out;
    for (std::string_view w : words) out += (out.empty() ? "" : " ") + std::string(w);
    return out;
}

// Filters by direction, so --from offers the codes that can be read and --to those that can be
// written. The row for --from adds auto and auto-lines itself, since they are not codes.
std::string CodeWords(bool writable) {
    std::vector<std::string_view> names;
    for (const engine::CodeInfo& c : engine::AllCodes())
        if (writable ? c.writable() : c.readable()) names.push_back(c.name);
    return Blanked(names);
}

// For "mac" given to --lines the text is: invalid value 'mac' for --lines (dos or unix). `typed`
// is the spelling the user gave, so the message matches the command line.
std::string Invalid(const std::string& value, const std::string& typed, const std::string& what) {
    return "invalid value '" + value + "' for " + typed + " (" + what + ")";
}

// A code by name, alias or iconv name that can be read (or written).
std::optional<engine::Code> FindCode(const std::string& name, bool writable) {
    auto code = engine::FindCode(name);
    if (!code) return std::nullopt;
    const engine::CodeInfo& info = engine::CodeOf(*code);
    // A known code that cannot be used in the wanted direction is answered like an unknown name,
    // so the setters need only one error path.
    if (writable ? !info.writable() : !info.readable()) return std::nullopt;
    return code;
}

// Compares the whole word, case included. The target is written only on a match; otherwise it
// keeps its value and the error lists every accepted word.
template <typename T, std::size_t N>
std::string Choose(T& target, const Choice<T> (&choices)[N], const std::string& typed,
                   const std::string& value) {
    for (const auto& c : choices)
        if (c.name == value) {
            target = c.value;
            return {};
        }
    return Invalid(value, typed, Listed(NamesOf(choices)));
}

std::string JobsWhat() {
    return "the number of files at once, 1 to " + std::to_string(kMaxJobs);
}

// A row holds a plain function pointer without parameters, so these wrappers fix the direction
// that CodeNames takes as an argument.
std::string ReadCodes() {
    return engine::CodeNames(false);
}
std::string WriteCodes() {
    return engine::CodeNames(true);
}
// Stands in the rows of flags, and of values with no fixed words, so that the pointers are not
// null and can be called without a check.
std::string NoWords() {
    return {};
}

// The last --from wins as a whole: after "auto-lines" and then "win", both fromAuto and byLines
// are false again. An invalid value returns before any option is changed.
std::string SetFrom(ParseState& s, const std::string& typed, const std::string& value) {
    CliOptions& o = s.result.options;
    // The two words are tested before the code lookup, so they always mean detection. The code in
    // `from` is left as it was.
    if (value == "auto" || value == "auto-lines") {
        o.fromAuto = true;
        o.byLines = value == "auto-lines";
        return {};
    }
    auto code = FindCode(value, false);
    if (!code) return Invalid(value, typed, ReadCodes());
    o.from = *code;
    o.fromAuto = false;
    o.byLines = false;
    return {};
}

std::string SetTo(ParseState& s, const std::string& typed, const std::string& value) {
    auto code = FindCode(value, true);
    if (!code) return Invalid(value, typed, WriteCodes());
    s.result.options.to = *code;
    return {};
}

// --exact and --classic, in either order.
std::string SetRules(ParseState& s, bool classic) {
    // Tests the opposite flag. With --exact first, s.exact is true when --classic arrives, and the
    // reverse order fails the same way; giving one of them twice is accepted.
    if (classic ? s.exact : s.classic) return "--exact and --classic contradict each other";
    (classic ? s.classic : s.exact) = true;
    // The true rules carry every sign by its meaning: --exact asks for what is the default, and
    // is kept for the command lines that give it.
    if (classic) s.result.options.rules = engine::Rules::Classic;
    return {};
}

// A flag that sets one member of the options.
template <bool CliOptions::*member>
std::string SetFlag(ParseState& s, const std::string&, const std::string&) {
    // The member is a template argument, so each flag gets its own plain function that fits
    // OptionInfo::set without a lambda. Typed name and value are ignored.
    s.result.options.*member = true;
    return {};
}

// As SetFlag, but for members of ParseResult itself: these ask for something other than a run with
// options.
template <bool ParseResult::*member>
std::string SetAlone(ParseState& s, const std::string&, const std::string&) {
    s.result.*member = true;
    return {};
}

// An option of the table's own, in its order: the reading options, then the writing ones,
// then those of a command alone, then those that stand alone.
const OptionInfo kOptions[] = {
    {"--from", "-f", kReading, Arity::Value, "CODE", ReadCodes, Completion::Words,
     [] { return CodeWords(false) + " auto auto-lines"; }, SetFrom,
     "@WHAT@\nthe code FILE is in (default win); or auto: the code detected, named on stderr; "
     "or auto-lines: each run of lines in the code detected for it, the runs named on stderr "
     "(\"lines 1-40: koi; 41-97: win\"); a file in one code is read as with auto. convert "
     "writes nothing when the detector is not certain (exit status 4); --force writes anyway"},
    {"--unpack", "", kReading, Arity::Value, "WHAT", [] { return Listed(NamesOf(kUnpackings)); },
     Completion::Words, [] { return Blanked(NamesOf(kUnpackings)); },
     [](ParseState& s, const std::string& typed, const std::string& value) {
         return Choose(s.result.options.unpack, kUnpackings, typed, value);
     },
     "unpack FILE first: @WHAT@. mail reads FILE as a letter or an mbox: header fields, text "
     "parts in their own charsets, attachments as one line each; --from reads parts naming "
     "none. A text part the detector is sure is in another code than its charset says is read "
     "in that code, and stderr names both"},
    {"--trust-charset", "", kReading, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::trustCharset>,
     "read every text part of a letter in the charset it names"},
    {"--numerate", "", kReading, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::numerate>, "number the lines"},
    {"--clear-cols", "", kReading, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::clearColumns>, "blank columns 73 to 80 of every line"},
    {"--classic", "", kReading, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     [](ParseState& s, const std::string&, const std::string&) { return SetRules(s, true); },
     "the old byte rules and limits: lines of Windows-1251 bytes cut after 251 bytes, only the "
     "Russian letters recoded, the line-end test of a text. Without it (the default; --exact "
     "says the same) every character is kept: each byte is read by its meaning, a target that "
     "lacks a character gets a look-alike (\"<=\" for \u2264) or \"?\", and lines have no limit "
     "of length"},
    {"--exact", "", kReading, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     [](ParseState& s, const std::string&, const std::string&) { return SetRules(s, false); },
     "the true rules, which are the default"},
    {"--strict", "", kReading | VerbBit(Verb::Repair), Arity::Flag, "", NoWords, Completion::Words,
     NoWords, SetFlag<&CliOptions::strict>,
     "a character lost or changed is an error (exit status 4), and convert then writes "
     "nothing; so is, for repair, a repair that was needed and is not certain"},
    {"--force", "", kReading, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::force>,
     "convert --from auto writes a file even when the detector is not certain of its code"},
    {"--raw", "", kReading & ~kConvert, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::raw>,
     "the lines as the program holds them (Windows-1251 bytes, or UTF-8 for a line with a "
     "character Windows-1251 lacks), not as UTF-8 for a terminal"},
    {"--to", "-t", kConvert, Arity::Value, "CODE", WriteCodes, Completion::Words,
     [] { return CodeWords(true); }, SetTo, "@WHAT@\n(utf16 is little-endian, utf16be big-endian)"},
    {"-c", "", kConvert, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::omit>,
     "omit the characters the target code lacks, as iconv -c does, instead of a look-alike or "
     "\"?\"; stderr counts them"},
    {"--lines", "", kConvert, Arity::Value, "dos|unix", [] { return Listed(NamesOf(kLineEnds)); },
     Completion::Words, [] { return Blanked(NamesOf(kLineEnds)); },
     [](ParseState& s, const std::string& typed, const std::string& value) {
         // Noted apart from the value, because the default depends on where the output goes:
         // options.lines alone could not tell a given "dos" from an untouched default. It is set
         // even when the value then proves invalid.
         s.lines = true;
         return Choose(s.result.options.lines, kLineEnds, typed, value);
     },
     "line ends CR LF or LF; the default is dos, and unix on standard output without -o"},
    {"--tabs", "", kConvert, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::tabs>, "turn tabs into blanks"},
    {"--bom", "", kConvert, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::byteOrderMark>,
     "start UTF-8 output with a byte-order mark (UTF-16 output always has one)"},
    {"-o", "", kConvert | VerbBit(Verb::Repair), Arity::Value, "OUT",
     [] { return std::string("the output file, or - for standard output"); }, Completion::Files,
     NoWords,
     [](ParseState& s, const std::string&, const std::string& value) -> std::string {
         // An empty name would read as no -o at all.
         if (value.empty()) return "-o needs a file name (- for standard output)";
         s.result.options.output = value;
         return {};
     },
     "write to OUT; - is standard output, where convert of one FILE writes without -o"},
    {"-d", "", kConvert, Arity::Value, "DIR",
     [] { return std::string("the folder to write into"); }, Completion::Folders, NoWords,
     [](ParseState& s, const std::string&, const std::string& value) -> std::string {
         // Refused before outputDir is written, so this option never stores an empty folder name.
         if (value.empty()) return "-d needs a folder name";
         s.result.options.outputDir = value;
         return {};
     },
     "write each FILE into DIR under its own name (DIR is made when missing); there, as with "
     "--in-place, a file that is not text is skipped"},
    {"--in-place", "", kConvert, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::inPlace>, "replace each FILE (a file that fails keeps its content)"},
    {"-r", "", kConvert, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::recursive>,
     "walk folders given as FILE and rebuild their tree under DIR"},
    {"-j", "", kConvert, Arity::Value, "N", JobsWhat, Completion::Words,
     [] { return std::string("1 2 4 8"); },
     [](ParseState& s, const std::string& typed, const std::string& value) -> std::string {
         // ParseJobs answers 0 for anything unusable, and 0 is never a valid count, so one test
         // covers empty, non-numeric and out-of-range values. The 0 stays in `jobs` when the error
         // is returned.
         s.result.options.jobs = ParseJobs(value);
         if (s.result.options.jobs == 0)
             return Invalid(value, typed, "1 to " + std::to_string(kMaxJobs));
         return {};
     },
     "convert N files at once (default: one per core)"},
    {"--quiet", "", kConvert, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::quiet>, "no progress line and no summary; failures are still told"},
    {"--all", "", VerbBit(Verb::Detect), Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetFlag<&CliOptions::all>,
     "every candidate with its score and why, best first, and a repair when the text was read "
     "in a wrong code before"},
    {"--help", "-h", 0, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetAlone<&ParseResult::help>, "this text"},
    {"--version", "", 0, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetAlone<&ParseResult::version>, "the program's version"},
    {"--list-codes", "-l", 0, Arity::Flag, "", NoWords, Completion::Words, NoWords,
     SetAlone<&ParseResult::listCodes>,
     "the table of codes for scripts, a tab-separated line each: name, iconv name, family, "
     "decoding, r and w, the other names"},
};

// "view, hex and stats" for a set of commands.
std::string VerbNames(Verbs verbs) {
    // Walks kVerbs rather than the bits, which fixes the order: the set for -o, convert and
    // repair, gives "convert and repair" however it was combined. An empty set gives an empty
    // string.
    std::vector<std::string_view> names;
    for (const VerbInfo& v : kVerbs)
        if (verbs & VerbBit(v.verb)) names.push_back(v.name);
    return Listed(names, " and ");
}

// `text` from column `indent` on, broken at blanks before column `width` and at each "\n"; the
// first line goes on from `at`.
std::string Wrapped(std::string_view text, std::size_t at, std::size_t indent, std::size_t width) {
    // Takes one word per turn and decides before writing it whether it still fits. `at` must be
    // the number of columns already filled on the first line; the result does not contain them.
    // Widths are counted in bytes.
    std::string out;
    std::size_t column = at;
    // The first word gets no blank before it, because the caller's head already ends in one.
    bool lineStart = true;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of(" \n");
        const std::string_view word = text.substr(0, end);
        // The 1 is the blank before the word. At column 95 with width 100, a word of four bytes
        // ends at 100 and stays, while one of five would reach 101 and moves down. A word at the
        // start of a line is never moved, so one longer than the line runs over instead of
        // breaking forever.
        if (!lineStart && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStart = false;
        // The last word has no separator after it. Going on would index text at npos, and npos + 1
        // wraps to 0, so nothing would be removed and the loop would not end.
        if (end == std::string_view::npos) break;
        // A forced break already writes the indent, so lineStart keeps the next word from getting
        // a blank or a second break.
        if (text[end] == '\n') {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineStart = true;
        }
        text.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace

std::span<const VerbInfo> AllVerbs() {
    return kVerbs;
}

// `last` replaces the comma before the final word only: three words give "a, b or c", two give "a
// or b", one stands alone and none gives an empty string.
std::string Listed(std::span<const std::string_view> words, std::string_view last) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += i + 1 == words.size() ? std::string(last) : ", ";
        out += words[i];
    }
    return out;
}

std::span<const OptionInfo> AllOptions() {
    return kOptions;
}

// An exact match on the bare option, so a value joined to it must be split off first. Without the
// test for an empty shortName, an empty argument would match the first row that has no short name.
// The pointer is into the static table and stays valid.
const OptionInfo* FindOption(std::string_view typed) {
    for (const OptionInfo& o : kOptions)
        if (o.name == typed || (!o.shortName.empty() && o.shortName == typed)) return &o;
    return nullptr;
}

// Each row becomes a head, its help text and notes on the short name and the commands. A row for
// exactly the reading commands gets no command note; --strict, which adds one, ends in "; also
// repair"; --raw, which lacks convert, ends in "; view, hex and stats only"; rows that stand alone
// get none.
std::string OptionsHelp() {
    // "--to:   win, dos ..." as the lines always were: scripts read the codes from them.
    constexpr std::size_t kIndent = 8, kWidth = 100;
    std::string out;
    for (const OptionInfo& o : kOptions) {
        std::string head(o.name);
        // A value that the text starts with naming needs no name of its own.
        if (o.arity == Arity::Value && !o.help.starts_with("@WHAT@"))
            head += " " + std::string(o.valueName);
        head += ":";
        // Pads short heads to the indent and gives longer ones a single blank: "--to:" is 5 bytes
        // and gets 3 blanks, while "--exact:" is already 8 and gets 1. The subtraction is made
        // only when it cannot wrap below zero.
        head.append(head.size() < kIndent ? kIndent - head.size() : 1, ' ');
        std::string help(o.help);
        // The 6 is the length of "@WHAT@". Only the first mark is replaced, so a help text may
        // hold one at most.
        if (const auto at = help.find("@WHAT@"); at != std::string::npos)
            help.replace(at, 6, o.what());
        if (!o.shortName.empty()) help += "; " + std::string(o.shortName) + " for short";
        // The commands it goes with, where they are not those that read a file.
        if ((o.verbs & kReading) == kReading && o.verbs != kReading)
            help += "; also " + VerbNames(o.verbs & ~kReading);
        else if (!o.standsAlone() && o.verbs != kReading)
            help += "; " + VerbNames(o.verbs) + " only";
        // Wrapping starts at the head's length because the head shares the first line: after
        // "--clear-cols: " the text begins at column 14, and its further lines at 8.
        out += head + Wrapped(help, head.size(), kIndent, kWidth) + "\n";
    }
    return out;
}

// 1 to kMaxJobs, else 0.
int ParseJobs(const std::string& value) {
    // At most three digits and nothing else, so std::stoi below can neither throw nor overflow.
    // Signs and blanks are refused; "008" passes as 8, "0008" is too long.
    if (value.empty() || value.size() > 3 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int n = std::stoi(value);
    return n <= kMaxJobs ? n : 0;
}

// Reads the table behind --unpack, so both accept the same words. An unknown or empty name gives
// no value.
std::optional<engine::Unpacking> UnpackingNamed(std::string_view name) {
    for (const auto& c : kUnpackings)
        if (c.name == name) return c.value;
    return std::nullopt;
}

}  // namespace cli
