/*
 * Puts the Russian words of a read by lines around RunsText, which names the first twelve runs and
 * past those adds their total.
 */
#include "line_codes_text.h"

#include "codes.h"
#include "cp1251.h"

namespace engine {

std::string LineCodesMessage(const LineCodes& found) {
    return std::string("Строки "_w) +
           RunsText(found, "–"_w, [](Code c) { return std::string(CodeOf(c).title); },
                    "всего частей: "_w);
}

std::string_view LineCodesItemCaption() {
    return "определить код каждой строки"_w;
}

std::string_view LineCodesHint() {
    return "в разных кодах по строкам"_w;
}

}  // namespace engine
