#include "cli_options.h"

#include <algorithm>
#include <map>

#include "codes.h"
#include "grep_command.h"

namespace cli {

namespace {

template <typename T>
std::optional<T> Lookup(const std::map<std::string, T>& table, const std::string& value) {
    auto it = table.find(value);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

const std::map<std::string, Verb> kVerbs = {{"view", Verb::View},
                                            {"hex", Verb::Hex},
                                            {"stats", Verb::Stats},
                                            {"convert", Verb::Convert},
                                            {"detect", Verb::Detect},
                                            {"repair", Verb::Repair}};
const std::map<std::string, engine::Unpacking> kUnpack = {
    {"none", engine::Unpacking::None},
    {"base64", engine::Unpacking::Base64},
    {"uu", engine::Unpacking::Uu},
    {"qp", engine::Unpacking::QuotedPrintable},
    {"mail", engine::Unpacking::Mail}};
const std::map<std::string, engine::LineEnds> kLines = {{"dos", engine::LineEnds::Dos},
                                                        {"unix", engine::LineEnds::Unix}};

// A code by name or alias that can be read (or written).
std::optional<engine::Code> FindCode(const std::string& name, bool writable) {
    auto code = engine::FindCode(name);
    if (!code) return std::nullopt;
    const engine::CodeInfo& info = engine::CodeOf(*code);
    if (writable ? !info.writable() : !info.readable()) return std::nullopt;
    return code;
}

// 1 to kMaxJobs, else 0.
int ParseJobs(const std::string& value) {
    if (value.empty() || value.size() > 3 ||
        value.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int n = std::stoi(value);
    return n <= kMaxJobs ? n : 0;
}

ParseResult& CheckBatch(ParseResult& r, std::vector<std::string>& files) {
    CliOptions& o = r.options;
    if (!o.to) {
        r.error = "convert needs --to CODE (" + engine::CodeNames(true) + ")";
    } else if (files.empty()) {
        r.error = "missing FILE";
    } else if (std::find(files.begin(), files.end(), "") != files.end()) {
        r.error = "FILE is an empty name";
    } else {
        o.files = std::move(files);
    }
    return r;
}

}  // namespace

std::string Usage() {
    const std::string from = engine::CodeNames(false);
    const std::string to = engine::CodeNames(true);
    std::string aliases;
    for (const engine::CodeInfo& c : engine::AllCodes()) {
        aliases += "  " + std::string(c.name);
        aliases.append(8 - std::min<std::size_t>(c.name.size(), 7), ' ');
        aliases += std::string(c.aliases) + "\n";
    }
    return "perekod-cli view  [--from CODE] [--unpack none|base64|uu|qp|mail] [--numerate]\n"
           "                 [--clear-cols] [--classic] [--strict] [--trust-charset] [--raw] FILE\n"
           "                                                    the text view's lines\n"
           "perekod-cli hex   (same options) FILE                the hex view's rows\n"
           "perekod-cli stats (same options) FILE                the 69 lines of the statistics "
           "report\n"
           "perekod-cli convert [READ OPTIONS] --to CODE [--lines dos|unix] [--tabs] [--bom]\n"
           "                 -o OUT FILE                        the lines written in CODE\n"
           "perekod-cli convert (same options) (-d DIR | --in-place) [-r] [-j N] [--quiet]\n"
           "                 FILE...                            many files, on every core\n"
           "perekod-cli detect [--all] FILE...                   the code of each FILE (a --from "
           "code),\n"
           "                 ascii or binary; --all ranks every candidate with its score and "
           "why,\n"
           "                 and a repair when the text was read in a wrong code before\n"
           "perekod-cli repair [--strict] [-o OUT] FILE...       the text of each FILE in UTF-8, "
           "with\n"
           "                 what was read in the wrong code and saved again undone; stderr\n"
           "                 names the chain (\"utf8 read as win, saved as utf8\") or says "
           "there\n"
           "                 was nothing to repair; --strict: exit status 4 when a repair "
           "was\n"
           "                 needed and is not certain\n" +
           GrepUsage() +
           "perekod-cli --version | --help | --list-codes\n"
           "After --, the next argument is the FILE even when it starts with -.\n"
           "\n"
           "--from: " +
           from +
           " (default win), or auto: the code\n"
           "        detected, named on stderr; or auto-lines: each run of lines in the code\n"
           "        detected for it, the runs named on stderr (\"lines 1-40: koi; 41-97: win\");\n"
           "        a file in one code is read as with auto. convert writes nothing when\n"
           "        the detector is not certain (exit status 4); --force writes anyway\n"
           "--to:   " +
           to +
           "\n"
           "        (utf16 is little-endian, utf16be big-endian)\n"
           "--unpack mail: read FILE as a letter or an mbox: header fields, text parts in their\n"
           "        own charsets, attachments as one line each; --from reads parts naming none.\n"
           "        A text part the detector is sure is in another code than its charset says\n"
           "        is read in that code, and stderr names both\n"
           "--trust-charset: read every text part of a letter in the charset it names\n"
           "--bom:  start UTF-8 output with a byte-order mark (UTF-16 output always has one)\n"
           "--classic: the old byte rules and limits: lines of Windows-1251 bytes cut after 251\n"
           "        bytes, only the Russian letters recoded, the line-end test of a text. Without\n"
           "        it (the default; --exact says the same) every character is kept: each byte\n"
           "        is read by its meaning, a target that lacks a character gets a look-alike\n"
           "        (\"<=\" for \u2264) or \"?\", and lines have no limit of length\n"
           "--strict: a character lost or changed is an error (exit status 4); convert then\n"
           "        writes nothing\n"
           "-d DIR: write each FILE into DIR under its own name; --in-place: replace each FILE\n"
           "        (a file that fails keeps its content); files that are not text are skipped\n"
           "-r:     walk folders given as FILE and rebuild their tree under DIR\n"
           "-j N:   convert N files at once (default: one per core)\n"
           "--quiet: no progress line and no summary; failures are still told\n"
           "Each code is also known by these names (letter case ignored):\n" +
           aliases;
}

std::string VersionLine() {
    return std::string("perekod-cli ") + RECODE_VERSION + "\n";
}

std::string CodeList() {
    std::string out;
    for (const engine::CodeInfo& c : engine::AllCodes()) {
        // In the order of engine::Decoding.
        constexpr std::string_view kDecodings[] = {"bytes", "latin", "besm6", "utf8", "utf16"};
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

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    for (const auto& a : args) {
        if (a == "--") break;  // "view -- --help" reads a file named --help
        if (a == "-h" || a == "--help") {
            r.help = true;
            return r;
        }
        if (a == "--version") {
            r.version = true;
            return r;
        }
        if (a == "--list-codes") {
            r.listCodes = true;
            return r;
        }
    }
    if (args.empty()) {
        r.error = "missing command (view, hex, stats, convert, detect or repair)";
        return r;
    }
    auto verb = Lookup(kVerbs, args[0]);
    if (!verb) {
        r.error = "unknown command '" + args[0] + "' (view, hex, stats, convert, detect or repair)";
        return r;
    }
    CliOptions& o = r.options;
    o.verb = *verb;
    const bool convert = o.verb == Verb::Convert;
    const bool detect = o.verb == Verb::Detect;
    const bool repair = o.verb == Verb::Repair;
    bool exact = false, classic = false;
    std::vector<std::string> files;
    bool optionsEnded = false;

    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After "--" every argument is a file, so that names starting with '-' can be given.
        if (optionsEnded) {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        auto value = [&](const std::string& what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value (" + what + ")";
                return std::nullopt;
            }
            return args[++i];
        };
        auto choose = [&](auto& target, const auto& table, const std::string& what) {
            auto v = value(what);
            if (!v) return false;
            auto chosen = Lookup(table, *v);
            if (!chosen) {
                r.error = "invalid value '" + *v + "' for " + a + " (" + what + ")";
                return false;
            }
            target = *chosen;
            return true;
        };
        bool ok = true;
        auto chooseCode = [&](bool writable) -> std::optional<engine::Code> {
            auto v = value(engine::CodeNames(writable));
            if (!v) return std::nullopt;
            auto code = FindCode(*v, writable);
            if (!code)
                r.error = "invalid value '" + *v + "' for " + a + " (" +
                          engine::CodeNames(writable) + ")";
            return code;
        };
        if (repair && a != "-o" && a != "--strict" && a.size() > 1 && a[0] == '-') {
            r.error = "unknown option " + a + " for repair (-o OUT and --strict)";
            return r;
        }
        if (a == "--all" && detect) {
            o.all = true;
        } else if (detect && a.size() > 1 && a[0] == '-') {
            r.error = "unknown option " + a + " for detect (only --all)";
            return r;
        } else if (a == "--from" && i + 1 < args.size() &&
                   (args[i + 1] == "auto" || args[i + 1] == "auto-lines")) {
            o.fromAuto = true;
            o.byLines = args[i + 1] == "auto-lines";
            ++i;
        } else if (a == "--from") {
            auto code = chooseCode(false);
            ok = code.has_value();
            if (ok) {
                o.from = *code;
                o.fromAuto = false;
                o.byLines = false;
            }
        } else if (a == "--unpack") {
            ok = choose(o.unpack, kUnpack, "none, base64, uu, qp or mail");
        } else if (a == "--exact") {
            // The true rules carry every sign by its meaning: --exact asks for what is the
            // default, and is kept for the command lines that give it.
            if (classic) {
                r.error = "--exact and --classic contradict each other";
                return r;
            }
            exact = true;
        } else if (a == "--classic") {
            if (exact) {
                r.error = "--exact and --classic contradict each other";
                return r;
            }
            classic = true;
            o.rules = engine::Rules::Classic;
        } else if (a == "--strict") {
            o.strict = true;
        } else if (a == "--force") {
            o.force = true;
        } else if (a == "--trust-charset") {
            o.trustCharset = true;
        } else if (a == "--numerate") {
            o.numerate = true;
        } else if (a == "--clear-cols") {
            o.clearColumns = true;
        } else if (a == "--raw" && !convert) {
            o.raw = true;
        } else if (a == "--to" && convert) {
            o.to = chooseCode(true);
            ok = o.to.has_value();
        } else if (a == "--lines" && convert) {
            ok = choose(o.lines, kLines, "dos or unix");
        } else if (a == "--tabs" && convert) {
            o.tabs = true;
        } else if (a == "--bom" && convert) {
            o.byteOrderMark = true;
        } else if (a == "-o" && (convert || repair)) {
            auto v = value("the output file, or - for standard output");
            ok = v.has_value();
            if (ok) o.output = *v;
            // An empty name would read as no -o at all.
            if (ok && o.output.empty()) {
                r.error = "-o needs a file name (- for standard output)";
                ok = false;
            }
        } else if (a == "-d" && convert) {
            auto v = value("the folder to write into");
            ok = v.has_value();
            if (ok) o.outputDir = *v;
            if (ok && o.outputDir.empty()) {
                r.error = "-d needs a folder name";
                ok = false;
            }
        } else if (a == "--in-place" && convert) {
            o.inPlace = true;
        } else if (a == "-r" && convert) {
            o.recursive = true;
        } else if (a == "--quiet" && convert) {
            o.quiet = true;
        } else if (a == "-j" && convert) {
            auto v = value("the number of files at once, 1 to " + std::to_string(kMaxJobs));
            ok = v.has_value();
            if (ok) o.jobs = ParseJobs(*v);
            if (ok && o.jobs == 0) {
                r.error =
                    "invalid value '" + *v + "' for -j (1 to " + std::to_string(kMaxJobs) + ")";
                ok = false;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            r.error = "unknown option " + a + " for " + args[0];
            return r;
        } else {
            files.push_back(a);
        }
        if (!ok) return r;
    }
    if ((detect || repair) && !files.empty()) {
        o.files = files;
        files.resize(1);
    }
    if (repair && !o.output.empty() && o.files.size() > 1) {
        r.error = "-o OUT goes with one FILE";
        return r;
    }
    const int targets = !o.output.empty() + !o.outputDir.empty() + o.inPlace;
    if (targets > 1) {
        r.error = "give only one of -o OUT, -d DIR and --in-place";
        return r;
    }
    if (o.batch()) return CheckBatch(r, files);
    if (o.recursive || o.jobs || o.quiet) {
        r.error = "-r, -j and --quiet go with -d DIR or --in-place";
        return r;
    }
    if (files.size() != 1) {
        r.error = files.empty() ? "missing FILE" : "more than one FILE given";
        return r;
    }
    o.file = files[0];
    if (o.file.empty()) {
        r.error = "FILE is an empty name";
        return r;
    }
    if (convert && !o.to) {
        r.error = "convert needs --to CODE (" + engine::CodeNames(true) + ")";
        return r;
    }
    if (convert && o.output.empty()) {
        r.error = "convert needs -o OUT, -d DIR or --in-place";
        return r;
    }
    return r;
}

}  // namespace cli
