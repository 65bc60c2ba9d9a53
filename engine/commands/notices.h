#pragma once
// The texts of the notices and messages that both the window's commands and recode-cli give,
// built in one place so that the two say the same.

#include <cstdint>
#include <string>
#include <string_view>

#include "cp1251.h"

namespace engine {

inline std::string CannotOpenNotice(std::string_view name) {
    return std::string("Увы, не могу открыть файл "_w).append(name);
}

inline std::string EmptyFileNotice(std::string_view name) {
    return std::string("Файл "_w).append(name).append(" пустой!"_w);
}

inline std::string NoByteOrderMarkNotice(std::string_view name) {
    return std::string("Файл "_w).append(name).append(
        " не в коде UTF-16: он не начинается с метки порядка байтов (FF FE или FE FF)"_w);
}

inline std::string NotMailNotice(std::string_view name) {
    return std::string("Файл "_w).append(name).append(": не похоже на письмо"_w);
}

// The hex view shows a plain read from the file itself; another program cut the file since.
inline std::string FileCutMessage(std::string_view name) {
    return std::string("Файл "_w).append(name).append(
        " стал короче после чтения: в 16-ричном виде вместо пропавших байтов нули"_w);
}

inline constexpr std::string_view kNothingToWriteNotice = "Нечего писать!!!"_w;

// The caption after a write; codeCaption as the menu item says it, without an access key.
inline std::string WrittenMessage(std::string_view name, std::string_view codeCaption,
                                  std::int64_t size) {
    return std::string("Файл "_w)
        .append(name)
        .append(" записан "_w)
        .append(codeCaption)
        .append("   (размер: "_w)
        .append(std::to_string(size))
        .append(" байт)"_w);
}

}  // namespace engine
