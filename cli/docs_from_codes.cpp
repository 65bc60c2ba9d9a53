// Fills the man page and the bash completion from the table of codes at build time, so that
// the codes are named in one place.
//   docs_from_codes TEMPLATE OUT
// replaces @CODES_MAN@ (a roff list of every code), @READ_CODES@ and @WRITE_CODES@ (names for
// completion) and @VERSION@.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "codes.h"

namespace {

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
    std::ofstream(argv[2]) << out;
    return 0;
}
