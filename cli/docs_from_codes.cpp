// Fills the man page and the bash completion from the table of codes and the table of options
// at build time, so that the codes and the options are named in one place.
//   docs_from_codes TEMPLATE OUT
// replaces @CODES_MAN@ (a roff list of every code), @READ_CODES@ and @WRITE_CODES@ (names for
// completion), @VERSION@; in the man page each "@OPTION NAME@" line by the option's tag
// (every option must have one, once); in the completion @VERBS@ (the words after the program's
// name), @VALUE_CASES@ (a case for each option's value) and @VERB_OPTIONS@ (a case for each
// command's options).

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "codes.h"
#include "option_table.h"

namespace {

// A roff text where '-' is a minus, as options are typed.
std::string Roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

// ".TP" and the option's names and value, for the man page's list of options.
std::string ManTag(const cli::OptionInfo& o) {
    std::string tag = ".TP\n";
    if (!o.shortName.empty()) tag += "\\fB" + Roff(o.shortName) + "\\fR, ";
    tag += "\\fB" + Roff(o.name) + "\\fR";
    if (o.arity == cli::Arity::Value) tag += " \\fI" + Roff(o.valueName) + "\\fR";
    return tag + "\n";
}

// Each "@OPTION NAME@" line by its tag. False when an option of the table has no such line or
// more than one, or a line names no option: the page would not tell every option.
bool FillOptionTags(std::string& text) {
    bool complete = true;
    for (const cli::OptionInfo& o : cli::AllOptions()) {
        const std::string marker = "@OPTION " + std::string(o.name) + "@\n";
        const std::size_t at = text.find(marker);
        if (at == std::string::npos || text.find(marker, at + 1) != std::string::npos) {
            std::cerr << "docs_from_codes: the man page tells " << o.name
                      << (at == std::string::npos ? " nowhere" : " twice") << "\n";
            complete = false;
            continue;
        }
        text.replace(at, marker.size(), ManTag(o));
    }
    if (const std::size_t at = text.find("@OPTION "); at != std::string::npos) {
        std::cerr << "docs_from_codes: no such option: "
                  << text.substr(at, text.find('\n', at) - at) << "\n";
        complete = false;
    }
    return complete;
}

std::string Words(const cli::OptionInfo& o) {
    std::string words(o.name);
    if (!o.shortName.empty()) words += " " + std::string(o.shortName);
    return words;
}

std::string CompletionVerbs() {
    std::string out;
    for (const cli::VerbInfo& v : cli::AllVerbs())
        out += std::string(out.empty() ? "" : " ") + std::string(v.name);
    for (const cli::OptionInfo& o : cli::AllOptions())
        if (o.standsAlone()) out += " " + std::string(o.name);
    return out;
}

std::string CompletionValueCases() {
    std::string out;
    for (const cli::OptionInfo& o : cli::AllOptions()) {
        if (o.arity != cli::Arity::Value) continue;
        std::string pattern(o.name);
        if (!o.shortName.empty()) pattern += "|" + std::string(o.shortName);
        const std::string offer = o.completion == cli::Completion::Files ? "-f"
                                  : o.completion == cli::Completion::Folders
                                      ? "-d"
                                      : "-W \"" + o.words() + "\"";
        out += "        " + pattern + ") COMPREPLY=($(compgen " + offer +
               " -- \"$cur\")); return ;;\n";
    }
    return out;
}

std::string CompletionVerbOptions() {
    std::string out;
    for (const cli::VerbInfo& v : cli::AllVerbs()) {
        std::string options;
        for (const cli::OptionInfo& o : cli::AllOptions())
            if (o.takes(v.verb)) options += (options.empty() ? "" : " ") + Words(o);
        out += "            " + std::string(v.name) + ") options=\"" + options + "\" ;;\n";
    }
    return out;
}

std::string Names(bool writable) {
    std::string out;
    for (const engine::CodeInfo& c : engine::AllCodes()) {
        if (writable ? !c.writable() : !c.readable()) continue;
        if (!out.empty()) out += ' ';
        out += c.name;
    }
    return out;
}

std::string ManList() {
    std::string out;
    for (const engine::CodeInfo& c : engine::AllCodes()) {
        out += ".TP\n.B " + std::string(c.name) + "\n";
        out += c.readable() && c.writable() ? "read and written"
               : c.readable()               ? "read only (not with \\-\\-to)"
                                            : "written only";
        out += "; default suffix ." + std::string(c.suffix) +
               ". Also known as: " + std::string(c.aliases) + ".\n";
    }
    return out;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (std::size_t at; (at = text.find(what)) != std::string::npos;)
        text.replace(at, what.size(), with);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: docs_from_codes TEMPLATE OUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "docs_from_codes: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string out = text.str();
    ReplaceAll(out, "@CODES_MAN@\n", ManList());
    ReplaceAll(out, "@READ_CODES@", Names(false));
    ReplaceAll(out, "@WRITE_CODES@", Names(true));
    ReplaceAll(out, "@VERSION@", RECODE_VERSION);
    ReplaceAll(out, "@VERBS@", CompletionVerbs());
    ReplaceAll(out, "@VALUE_CASES@\n", CompletionValueCases());
    ReplaceAll(out, "@VERB_OPTIONS@\n", CompletionVerbOptions());
    // The man page lists every option; the completion takes them whole above.
    if (out.starts_with(".TH") && !FillOptionTags(out)) return 1;
    std::ofstream(argv[2]) << out;
    return 0;
}
