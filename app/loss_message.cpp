/*
 * Builds one sentence from a loss report: a part for each kind with a nonzero count, in the order
 * of the table, then the place of the first loss if one is recorded. The fixed words are
 * Windows-1251 and are converted piece by piece when the message has to be UTF-8, so that the
 * result is in a single form.
 */
#include "loss_message.h"

#include "cp1251.h"
#include "loss_characters.h"

namespace engine {

MessageText LossMessage(const LossReport& losses, std::string_view target) {
    const LineForm form = LossMessageForm(losses);
    auto inForm = [form](std::string_view w) {
        return form == LineForm::Utf8 ? Cp1251ToUtf8(w) : std::string(w);
    };
    const std::string_view sequences = losses.illFormedSequences
                                           ? "неверных последовательностей байтов: "_w
                                           : "неверных байтов: "_w;
    const struct {
        LossKind kind;
        std::string words;
    } kinds[] = {
        {LossKind::NoEquivalent,
         std::string("Знаков без соответствия "_w) + std::string(target) + ": "},
        {LossKind::Undefined, std::string("неопределённых байтов оставлено как есть: "_w)},
        {LossKind::BoxDrawing, std::string("знаков псевдографики: "_w)},
        {LossKind::IllFormed, std::string(sequences)},
        {LossKind::Simplified, std::string("Ё/ё записаны как Е/е: "_w)},
        // The count before the characters, as in the parts above: the characters in brackets
        // are those replaced, not their look-alikes.
        {LossKind::Replaced, std::string("знаков заменено похожими: "_w)},
        {LossKind::ClassicRule, std::string("знаков, изменённых старыми правилами: "_w)},
    };
    std::string text;
    for (const auto& k : kinds) {
        const std::int64_t n = losses.count(k.kind);
        if (n == 0) continue;
        // The capital is made on the Windows-1251 byte, so before inForm: "н" 0xED becomes "Н"
        // 0xCD. Parts that already start with a capital lie below 0xE0 and stay.
        std::string part = k.words;
        // A sentence starts with a capital, whichever part comes first.
        if (text.empty() && static_cast<std::uint8_t>(part[0]) >= 0xE0)
            part[0] = static_cast<char>(part[0] - 0x20);
        if (!text.empty()) text += "; ";
        // LossCharacters is given the form itself, so its result must not go through inForm again.
        text += inForm(part) + std::to_string(n);
        if (!losses.charactersOf(k.kind).empty())
            text += " (" + LossCharacters(losses, k.kind, form) + ")";
    }
    // A report without counts would give this full stop alone; ReadMessage calls only for a report
    // that is not empty.
    text += ".";
    if (!losses.first.empty())
        text += inForm(
            LossPlaceText(losses.first.front(), " Первый: строка "_w, ", позиция "_w) + ".");
    return {text, form};
}

}  // namespace engine
