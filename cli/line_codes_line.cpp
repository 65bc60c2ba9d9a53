/*
 * Puts a file's runs of codes into one line, each under its code's name.
 */
#include "line_codes_line.h"

#include "codes.h"
#include "line_codes_text.h"

namespace engine {

std::string LineCodesLine(const LineCodes& found) {
    return "lines " + RunsText(found, "-", [](Code c) { return std::string(CodeOf(c).name); },
                               "runs in all: ");
}

}  // namespace engine
