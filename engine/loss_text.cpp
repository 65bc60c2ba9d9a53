/*
 * Turns the counts of a LossReport into one sentence, Russian in LossMessage and English in
 * LossLine: first the characters without an equivalent, then the ill-formed bytes, then the place
 * of the first loss. Both expect a report with at least one loss, as the closing words are added
 * even when the counts are zero.
 */
#include "loss_text.h"

#include "cp1251.h"

namespace engine {
namespace {

std::string Place(const LossPlace& p, std::string_view line, std::string_view column) {
    return std::string(line) + std::to_string(p.line) + std::string(column) +
           std::to_string(p.column);
}

}  // namespace

std::string LossMessage(const LossReport& losses, std::string_view target) {
    std::string text;
    // The kinds are listed one by one here, while LossLine subtracts IllFormed from the total, so
    // a new kind of loss must be added to this sum to be told.
    const std::int64_t unmapped = losses.count(LossKind::NoEquivalent) +
                                  losses.count(LossKind::Undefined) +
                                  losses.count(LossKind::BoxDrawing);
    if (unmapped > 0)
        text += std::string("Знаков без соответствия "_w) + std::string(target) + ": " +
                std::to_string(unmapped);
    if (losses.count(LossKind::IllFormed) > 0) {
        if (!text.empty()) text += ", ";
        // A capital if this part opens the message, a small letter after the comma.
        text += std::string(text.empty() ? "Неверных байтов: "_w : "неверных байтов: "_w) +
                std::to_string(losses.count(LossKind::IllFormed));
    }
    text += std::string(" (заменены на \"?\")."_w);
    if (!losses.first.empty())
        text += Place(losses.first.front(), " Первый: строка "_w, ", позиция "_w) + ".";
    return text;
}

std::string LossLine(const LossReport& losses, std::string_view targetName) {
    const std::int64_t illFormed = losses.count(LossKind::IllFormed);
    const std::int64_t unmapped = losses.total() - illFormed;
    std::string text;
    if (unmapped > 0)
        text += std::to_string(unmapped) + " character" + (unmapped == 1 ? "" : "s") +
                " without an equivalent in " + std::string(targetName);
    if (illFormed > 0) {
        if (!text.empty()) text += " and ";
        text += std::to_string(illFormed) + " ill-formed byte" + (illFormed == 1 ? "" : "s");
    }
    text += " became '?'";
    if (!losses.first.empty())
        text += Place(losses.first.front(), "; the first at line ", ", column ");
    return text;
}

}  // namespace engine
