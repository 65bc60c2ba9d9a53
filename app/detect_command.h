#pragma once
// The detector as the window uses it: the current file's head and ranking (file_head.h) through
// the session's files, and what the message bar says about it.

#include <optional>
#include <string>
#include <vector>

#include "code_id.h"
#include "detect_code.h"
#include "file_head.h"
#include "line_codes.h"
#include "session.h"

namespace engine {

inline std::optional<std::vector<std::uint8_t>> ShownHead(Session& s, const std::string& path,
                                                          Unpacking unpacking = Unpacking::None) {
    return ReadShownHead(s.block.files(), path, unpacking);
}
inline std::optional<Detection> DetectFileCode(Session& s, const std::string& path,
                                               Unpacking unpacking = Unpacking::None) {
    return DetectFileCode(s.block.files(), path, unpacking);
}
inline std::optional<LineCodes> FileLineCodes(Session& s, const std::string& path,
                                              Unpacking unpacking) {
    return FileLineCodes(s.block.files(), path, unpacking);
}

// "Код: Koi-8 (вариант 1 из 3; далее Dos, Windows — F6)"
std::string CodeChoiceMessage(const std::vector<Code>& ranked, std::size_t index);
// "Похоже, этот файл в коде Koi-8."
std::string SuggestionMessage(Code code);
// "Прочитать в коде Koi-8"
std::string ReadInCodeCaption(Code code);

}  // namespace engine
