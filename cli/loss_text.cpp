#include "loss_text.h"

#include "loss_characters.h"

namespace engine {

std::string LossLine(const LossReport& losses, std::string_view targetName, bool omitted) {
    const std::string target(targetName);
    auto plural = [](std::int64_t n, const char* word) {
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    // Each kind with its own characters and what became of them: a look-alike stands for a
    // character that is changed, not lost; what the classic rules change the true rules keep,
    // and Yo written as Ye says its fate itself.
    const struct {
        LossKind kind;
        const char* noun;
        std::string after;
        const char* fate;
    } kinds[] = {
        {LossKind::NoEquivalent, "character", " without an equivalent in " + target,
         omitted ? " omitted" : " lost"},
        {LossKind::Undefined, "undefined byte", "", " kept"},
        {LossKind::BoxDrawing, "box-drawing character", " without an equivalent in " + target,
         " lost"},
        {LossKind::IllFormed, losses.illFormedSequences ? "ill-formed sequence" : "ill-formed byte",
         "", " lost"},
        {LossKind::Simplified, "Yo", " written as Ye", ""},
        {LossKind::Replaced, "character", " written as a look-alike in " + target, " replaced"},
        {LossKind::ClassicRule, "character", " changed by the classic rules", ""},
    };
    std::string text;
    for (const auto& k : kinds) {
        const std::int64_t n = losses.count(k.kind);
        if (n == 0) continue;
        if (!text.empty()) text += ", ";
        text += plural(n, k.noun) + k.after;
        if (!losses.charactersOf(k.kind).empty())
            text += " (" + LossCharacters(losses, k.kind, LineForm::Utf8) + ")";
        text += k.fate;
    }
    if (!losses.first.empty())
        text += LossPlaceText(losses.first.front(), "; the first at line ", ", column ");
    return text;
}

}  // namespace engine
