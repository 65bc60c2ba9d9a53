#include "cli_options.h"

#include <map>

namespace cli {

const char* const kUsage =
    "recode-cli view  [--from win|dos|koi|lat|besm] [--unpack none|base64|uu|qp] [--numerate]\n"
    "                 [--clear-cols] [--raw] FILE        the text view's lines\n"
    "recode-cli hex   (same options) FILE                the hex view's rows\n"
    "recode-cli stats (same options) FILE                the 69 lines of the statistics report\n"
    "recode-cli convert [READ OPTIONS] --to win|dos|koi|lat [--lines dos|unix] [--tabs] -o OUT "
    "FILE\n"
    "After --, the next argument is the FILE even when it starts with -.\n";

namespace {

template <typename T>
std::optional<T> Lookup(const std::map<std::string, T>& table, const std::string& value) {
    auto it = table.find(value);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

const std::map<std::string, Verb> kVerbs = {
    {"view", Verb::View}, {"hex", Verb::Hex}, {"stats", Verb::Stats}, {"convert", Verb::Convert}};
const std::map<std::string, engine::ReadCode> kFrom = {{"win", engine::ReadCode::Windows},
                                                       {"dos", engine::ReadCode::Dos},
                                                       {"koi", engine::ReadCode::Koi8},
                                                       {"lat", engine::ReadCode::Latin},
                                                       {"besm", engine::ReadCode::Besm6}};
const std::map<std::string, engine::Unpacking> kUnpack = {
    {"none", engine::Unpacking::None},
    {"base64", engine::Unpacking::Base64},
    {"uu", engine::Unpacking::Uu},
    {"qp", engine::Unpacking::QuotedPrintable}};
const std::map<std::string, engine::WriteCode> kTo = {{"win", engine::WriteCode::Windows},
                                                      {"dos", engine::WriteCode::Dos},
                                                      {"koi", engine::WriteCode::Koi8},
                                                      {"lat", engine::WriteCode::Latin}};
const std::map<std::string, engine::LineEnds> kLines = {{"dos", engine::LineEnds::Dos},
                                                        {"unix", engine::LineEnds::Unix}};

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    for (const auto& a : args) {
        if (a == "--") break;  // "view -- --help" reads a file named --help
        if (a == "-h" || a == "--help") {
            r.help = true;
            return r;
        }
    }
    if (args.empty()) {
        r.error = "missing command (view, hex, stats or convert)";
        return r;
    }
    auto verb = Lookup(kVerbs, args[0]);
    if (!verb) {
        r.error = "unknown command '" + args[0] + "' (view, hex, stats or convert)";
        return r;
    }
    CliOptions& o = r.options;
    o.verb = *verb;
    const bool convert = o.verb == Verb::Convert;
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
        if (a == "--from") {
            ok = choose(o.from, kFrom, "win, dos, koi, lat or besm");
        } else if (a == "--unpack") {
            ok = choose(o.unpack, kUnpack, "none, base64, uu or qp");
        } else if (a == "--numerate") {
            o.numerate = true;
        } else if (a == "--clear-cols") {
            o.clearColumns = true;
        } else if (a == "--raw" && !convert) {
            o.raw = true;
        } else if (a == "--to" && convert) {
            engine::WriteCode to{};
            ok = choose(to, kTo, "win, dos, koi or lat");
            if (ok) o.to = to;
        } else if (a == "--lines" && convert) {
            ok = choose(o.lines, kLines, "dos or unix");
        } else if (a == "--tabs" && convert) {
            o.tabs = true;
        } else if (a == "-o" && convert) {
            auto v = value("the output file, or - for standard output");
            ok = v.has_value();
            if (ok) o.output = *v;
        } else if (a.size() > 1 && a[0] == '-') {
            r.error = "unknown option " + a + " for " + args[0];
            return r;
        } else {
            files.push_back(a);
        }
        if (!ok) return r;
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
        r.error = "convert needs --to win|dos|koi|lat";
        return r;
    }
    if (convert && o.output.empty()) {
        r.error = "convert needs -o OUT";
        return r;
    }
    return r;
}

}  // namespace cli
