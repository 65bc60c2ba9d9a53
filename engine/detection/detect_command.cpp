#include "detect_command.h"

#include <algorithm>

#include "codes.h"
#include "cp1251.h"

namespace engine {

std::optional<Detection> DetectFileCode(Session& s, const std::string& path) {
    std::unique_ptr<InputFile> file = s.block.files().openForReading(path);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> head(kDetectBytes);
    std::size_t got = 0;
    try {
        got = file->readBlock(head.data(), head.size());
    } catch (const std::exception&) {
        return std::nullopt;  // the read that follows reports it
    }
    if (got == 0) return std::nullopt;
    head.resize(got);
    return DetectCode(head);
}

std::vector<Code> RankedCodes(const Detection& found) {
    std::vector<Code> codes;
    for (const Candidate& c : found.ranked)
        if (c.guess == Guess::Code && !c.readsAs &&
            std::find(codes.begin(), codes.end(), c.code) == codes.end())
            codes.push_back(c.code);
    return codes;
}

std::optional<Code> ConfidentOtherCode(const Detection& found, Code read) {
    // Sure: the best guess is a code, far ahead of the rest, and reads otherwise than `read`.
    const Candidate& best = found.ranked.front();
    if (best.guess != Guess::Code || found.readAlike(best.code, read) || best.score < 0.8)
        return std::nullopt;
    return best.code;
}

std::string CodeChoiceMessage(const std::vector<Code>& ranked, std::size_t index) {
    if (ranked.empty()) return {};
    std::string text = std::string("Код: "_w) + std::string(CodeOf(ranked[index]).title) +
                       std::string(" (вариант "_w) + std::to_string(index + 1) +
                       std::string(" из "_w) + std::to_string(ranked.size());
    if (ranked.size() > 1) {
        text += std::string("; далее "_w);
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
