#pragma once
// The texts of the notices about a file's read and write that both the window's commands and
// perekod-cli give, built in one place so that the two say the same.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The mail header lines a read found, each on a line of its own after the heading, while the
// notice is under 500 bytes; empty when there were none.
inline std::string HeaderNotice(const std::vector<std::string>& headerTexts) {
    if (headerTexts.empty()) return {};
    std::string notice("В файле есть полезная для перекодировки информация :"_w);
    for (const std::string& line : headerTexts) {
        if (notice.size() >= 500) break;
        notice += '\r';
        notice += line;
    }
    return notice;
}

inline std::string NotMailNotice(std::string_view name) {
    return std::string("Файл "_w).append(name).append(": не похоже на письмо"_w);
}

inline constexpr std::string_view kNothingToWriteNotice = "Нечего писать!!!"_w;

// A read stopped early by the test for files that are not text.
inline constexpr std::string_view kNotTextNotice =
    "Мне почему-то кажется, что Ваш файл - не текстовый!"_w;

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
