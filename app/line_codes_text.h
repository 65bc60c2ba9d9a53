#pragma once
// What a read by lines says in the window (Russian), and the telling of its runs that
// perekod-cli's line shares.

#include <cstddef>
#include <string>
#include <string_view>

#include "line_codes.h"

namespace engine {

// "Строки 1–40: Koi-8; 41–97: Windows" (the codes as the read menu names them).
std::string LineCodesMessage(const LineCodes& found);
// The read menu's item.
std::string_view LineCodesItemCaption();
// The text view's hint after a read by lines, where it names the code of a read.
std::string_view LineCodesHint();

// At most this many runs are named in a report; the rest are counted.
inline constexpr std::size_t kNamedRuns = 12;

// The runs as "1<dash>40: <name>; 41: <name>"; past kNamedRuns, `more` and how many there are.
template <typename Name>
std::string RunsText(const LineCodes& found, std::string_view dash, Name name,
                     std::string_view more) {
    std::string text;
    for (std::size_t i = 0; i < found.runs.size() && i < kNamedRuns; ++i) {
        const CodeRun& r = found.runs[i];
        if (i > 0) text += "; ";
        text += std::to_string(r.firstLine);
        if (r.lastLine != r.firstLine) text += std::string(dash) + std::to_string(r.lastLine);
        text += ": ";
        text += name(r.code);
    }
    if (found.runs.size() > kNamedRuns)
        text += std::string("; ...; ") + std::string(more) + std::to_string(found.runs.size());
    return text;
}

}  // namespace engine
