/*
 * Turns the argument list into a ParseResult and builds the help, version and code list texts.
 * Parsing looks first for an option that stands alone, then for the command, then sorts the rest
 * into FILEs and options, and at the end checks what only the whole line can show. The first error
 * found ends the parsing and stays in the result as one line of text. Commands, options and codes
 * come from tables, so the messages and the help follow those.
 */
#include "cli_options.h"

#include <algorithm>

#include "codes.h"
#include "grep_command.h"
#include "option_table.h"
#include "std_input.h"

namespace cli {

namespace {

ParseResult& CheckBatch(ParseResult& r, std::vector<std::string>& files) {
    CliOptions& o = r.options;
    if (!o.to) {
        r.error = "convert needs --to CODE (" + engine::CodeNames(true) + ")";
    } else if (files.empty()) {
        r.error = "missing FILE";
    } else if (std::find(files.begin(), files.end(), "") != files.end()) {
        r.error = "FILE is an empty name";
    } else if (std::find(files.begin(), files.end(), kStandardInput) != files.end()) {
        r.error = "-d DIR and --in-place write files: standard input (-) goes with -o OUT or none";
    } else {
        o.files = std::move(files);
    }
    return r;
}

std::vector<std::string_view> VerbNames() {
    std::vector<std::string_view> names;
    for (const VerbInfo& v : AllVerbs()) names.push_back(v.name);
    return names;
}

// An option the command does not take. A command of few options names them.
std::string Unknown(const std::string& typed, const VerbInfo& verb) {
    // Each entry is the name, with its value's name after it when it takes one, as in "-o OUT".
    // With three or more the list would be too long for one line of error, so only the option
    // typed is named.
    std::vector<std::string> taken;
    for (const OptionInfo& o : AllOptions())
        if (o.takes(verb.verb))
            taken.push_back(std::string(o.name) +
                            (o.arity == Arity::Value ? " " + std::string(o.valueName) : ""));
    std::string text = "unknown option " + typed + " for " + std::string(verb.name);
    if (taken.size() == 1) return text + " (only " + taken[0] + ")";
    if (taken.size() == 2) {
        // Those named by a letter first.
        std::stable_sort(taken.begin(), taken.end(),
                         [](const std::string& a, const std::string& b) {
                             // True only when `a` has a letter after one dash and `b` does not.
                             // Two of the same kind compare equal, and the stable sort leaves them
                             // in the table's order.
                             return (a.size() > 1 && a[1] != '-') > (b.size() > 1 && b[1] != '-');
                         });
        return text + " (" + taken[0] + " and " + taken[1] + ")";
    }
    return text;
}

}  // namespace

std::string Usage() {
    return "perekod-cli view  [READ OPTIONS] [FILE]                 the text view's lines\n"
           "perekod-cli hex   [READ OPTIONS] [FILE]                 the hex view's rows\n"
           "perekod-cli stats [READ OPTIONS] [FILE]                 the 69 lines of the statistics "
           "report\n"
           "perekod-cli convert [READ OPTIONS] -t CODE [WRITE OPTIONS] [-o OUT] [FILE]\n"
           "                                                    the lines written in CODE, to\n"
           "                                                    standard output without -o\n"
           "perekod-cli convert [READ OPTIONS] -t CODE [WRITE OPTIONS] (-d DIR | --in-place)\n"
           "                 [-r] [-j N] [--quiet] FILE...      many files, on every core\n"
           "perekod-cli detect [--all] [FILE...]                 the code of each FILE (a --from "
           "code),\n"
           "                 ascii or binary\n"
           "perekod-cli repair [--strict] [-o OUT] [FILE...]     the text of each FILE in UTF-8, "
           "with\n"
           "                 what was read in the wrong code and saved again undone; stderr\n"
           "                 names the chain (\"utf8 read as win, saved as utf8\") or says "
           "there\n"
           "                 was nothing to repair\n" +
           GrepUsage() +
           "perekod-cli --version | --help | --list-codes\n"
           "Without FILE, or for -, standard input is read, as iconv reads it:\n"
           "    perekod-cli convert -f KOI8-R -t UTF-8 < letter.koi > letter.txt\n"
           "After --, the next argument is the FILE even when it starts with -.\n"
           "\n" +
           OptionsHelp() + "Each code is also known by these names (letter case ignored):\n" + [] {
               std::string aliases;
               for (const engine::CodeInfo& c : engine::AllCodes()) {
                   aliases += "  " + std::string(c.name);
                   // Pads the name to 8 columns: 3 letters get 5 blanks. The cap at 7 keeps one
                   // blank after a longer name and the unsigned subtraction from wrapping round.
                   aliases.append(8 - std::min<std::size_t>(c.name.size(), 7), ' ');
                   aliases += std::string(c.aliases) + "\n";
               }
               return aliases;
           }();
}

std::string VersionLine() {
    return std::string("perekod-cli ") + RECODE_VERSION + "\n";
}

std::string CodeList() {
    std::string out;
    for (const engine::CodeInfo& c : engine::AllCodes()) {
        // In the order of engine::Decoding.
        constexpr std::string_view kDecodings[] = {"bytes", "latin", "besm6", "utf8", "utf16"};
        // The decoding's value indexes the names, so a value put in before Utf16 without a name
        // here stops the build instead of shifting the column.
        static_assert(std::size(kDecodings) ==
                      static_cast<std::size_t>(engine::Decoding::Utf16) + 1);
        const std::string_view decoding = kDecodings[static_cast<std::size_t>(c.decoding)];
        out += std::string(c.name) + '\t';
        out += (c.iconvName.empty() ? std::string("-") : std::string(c.iconvName)) + '\t';
        out += std::string(engine::CodeOf(c.family).name) + '\t' + std::string(decoding) + '\t';
        out += std::string(c.readable() ? "r" : "") + (c.writable() ? "w" : "") + '\t';
        out += std::string(c.aliases) + '\n';
    }
    return out;
}

namespace {

// The option `a` and its value, args[i + 1] when it takes one then (i moves past it). False
// with the error set.
bool TakeOption(const std::vector<std::string>& args, std::size_t& i, const VerbInfo& verb,
                ParseState& state) {
    const std::string& a = args[i];
    std::string& error = state.result.error;
    // --name=value as well as --name value.
    const std::size_t equals = a.starts_with("--") ? a.find('=') : std::string::npos;
    // "--to=KOI8-R" gives "--to" here and "KOI8-R" below. Without an equals sign substr gets npos
    // and keeps the whole argument. Only the first sign splits, so a value may hold others, and a
    // short option is never split.
    const std::string typed = a.substr(0, equals);
    const OptionInfo* option = FindOption(typed);
    if (!option || !option->takes(verb.verb)) {
        error = Unknown(a, verb);
        return false;
    }
    std::string value;
    // An equals sign with nothing after it is refused here too, since its position is tested and
    // not the value's length.
    if (option->arity == Arity::Flag && equals != std::string::npos) {
        error = typed + " takes no value";
        return false;
    }
    if (option->arity == Arity::Value) {
        if (equals != std::string::npos) {
            value = a.substr(equals + 1);
        } else if (i + 1 >= args.size()) {
            error = a + " needs a value (" + option->what() + ")";
            return false;
        } else {
            // The next argument is taken whatever it looks like, even "--" or one starting with
            // '-'. Moving `i`, the caller's own loop index, keeps the value from being read again
            // as a FILE.
            value = args[++i];
        }
    }
    // The option's own setter stores the value and returns what is wrong with it, or an empty
    // string.
    error = option->set(state, typed, value);
    return error.empty();
}

// The FILEs and the options taken together. False with the error set.
bool CheckTogether(ParseState& state, std::vector<std::string>& files, bool inputIsTerminal) {
    // The order matters: the batch form leaves early with its own FILE rules, an absent FILE
    // becomes "-" before the names are counted, and the output default comes last, once the line
    // is known to be good.
    ParseResult& r = state.result;
    CliOptions& o = r.options;
    const bool convert = o.verb == Verb::Convert;
    if (o.omit && o.rules == engine::Rules::Classic) {
        r.error = "-c goes with the true rules, not with --classic";
        return false;
    }
    // Each test counts as 0 or 1, so -o together with -d makes 2.
    const int targets = !o.output.empty() + !o.outputDir.empty() + o.inPlace;
    if (targets > 1) {
        r.error = "give only one of -o OUT, -d DIR and --in-place";
        return false;
    }
    if (o.batch()) return CheckBatch(r, files).error.empty();
    if (o.recursive || o.jobs || o.quiet) {
        r.error = "-r, -j and --quiet go with -d DIR or --in-place";
        return false;
    }
    // No FILE: standard input, as a filter reads it.
    if (files.empty()) {
        if (inputIsTerminal) {
            r.error = "missing FILE (standard input is a terminal; - reads it)";
            return false;
        }
        files.emplace_back(kStandardInput);
    }
    // These two take many FILEs. The full list is kept in o.files and `files` is cut to its first
    // name, which then passes the check for a single FILE below and becomes o.file. The list
    // cannot be empty here, so the resize only shrinks it.
    if (o.verb == Verb::Detect || o.verb == Verb::Repair) {
        o.files = files;
        files.resize(1);
    }
    if (o.verb == Verb::Repair && !o.output.empty() && o.files.size() > 1) {
        r.error = "-o OUT goes with one FILE";
        return false;
    }
    // View, hex, stats and convert to one output are what can still hold several names here.
    if (files.size() != 1) {
        r.error = "more than one FILE given";
        return false;
    }
    o.file = files[0];
    if (o.file.empty()) {
        r.error = "FILE is an empty name";
        return false;
    }
    if (convert && !o.to) {
        r.error = "convert needs --to CODE (" + engine::CodeNames(true) + ")";
        return false;
    }
    if (convert && o.output.empty()) {
        // A filter, as iconv: standard output, with Unix line ends unless asked otherwise.
        o.output = "-";
        if (!state.lines) o.lines = engine::LineEnds::Unix;
    }
    return true;
}

}  // namespace

// Returns at the first error, with the options read up to then still in the result, so the caller
// must look at `error` before using them.
ParseResult ParseCommandLine(const std::vector<std::string>& args, bool inputIsTerminal) {
    ParseResult r;
    ParseState state{r};
    // --help and its kind stand alone wherever they are (before a --).
    for (const auto& a : args) {
        if (a == "--") break;  // "view -- --help" reads a file named --help
        // The scan ignores what stands before an argument: in "view -o --help" the help wins,
        // though --help would otherwise be the value of -o. It also starts at the first argument,
        // so no command is needed.
        const OptionInfo* alone = FindOption(a);
        if (alone && alone->standsAlone()) {
            alone->set(state, a, {});
            return r;
        }
    }
    if (args.empty()) {
        r.error = "missing command (" + Listed(VerbNames()) + ")";
        return r;
    }
    const VerbInfo* verb = nullptr;
    for (const VerbInfo& v : AllVerbs())
        if (v.name == args[0]) verb = &v;
    if (!verb) {
        r.error = "unknown command '" + args[0] + "' (" + Listed(VerbNames()) + ")";
        return r;
    }
    r.options.verb = verb->verb;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // An empty argument is shorter than 2 as well, so it lands among the FILEs, where the
        // later checks refuse an empty name.
        const std::string& a = args[i];
        // After "--" every argument is a file, so that names starting with '-' can be given;
        // "-" alone is standard input.
        if (optionsEnded || a.size() < 2 || a[0] != '-')
            files.push_back(a);
        else if (a == "--")
            optionsEnded = true;
        else if (!TakeOption(args, i, *verb, state))
            return r;
    }
    // The returned bool is not needed, as a failure has already put its text in the result.
    CheckTogether(state, files, inputIsTerminal);
    return r;
}

}  // namespace cli
