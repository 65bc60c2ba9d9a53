/*
 * Words what the detector found for the message bar and the menu, from the titles and captions of
 * the code table.
 */
#include "detect_command.h"

#include "codes.h"
#include "cp1251.h"

namespace engine {

std::string CodeChoiceMessage(const std::vector<Code>& ranked, std::size_t index) {
    // index counts from 0 and must be below ranked.size(); the message shows it from 1.
    if (ranked.empty()) return {};
    std::string text = std::string("Код: "_w) + std::string(CodeOf(ranked[index]).title) +
                       std::string(" (вариант "_w) + std::to_string(index + 1) +
                       std::string(" из "_w) + std::to_string(ranked.size());
    if (ranked.size() > 1) {
        text += std::string("; далее "_w);
        // Names at most three alternatives, going round from the current code: with 3 ranked and
        // index 2 they are ranks 0 and 1. Keeping k below the size stops the current code from
        // being named again.
        for (std::size_t k = 1; k < ranked.size() && k < 4; ++k) {
            if (k > 1) text += ", ";
            text += CodeOf(ranked[(index + k) % ranked.size()]).title;
        }
        text += std::string(" — F6"_w);
    }
    return text + ")";
}

std::string SuggestionMessage(Code code) {
    return std::string("Похоже, этот файл "_w) + std::string(CodeOf(code).readCaption) + ".";
}

std::string ReadInCodeCaption(Code code) {
    return std::string("Прочитать "_w) + std::string(CodeOf(code).readCaption);
}

}  // namespace engine
