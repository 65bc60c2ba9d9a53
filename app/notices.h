#pragma once
// The texts of the notices and messages that both the window's commands and perekod-cli give,
// built in one place so that the two say the same.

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

// A letter's text part read in another code than its label: the detector was sure.
// readCaption as the code's read item says it ("в коде Koi-8").
inline std::string RelabelledNotice(std::string_view label, std::string_view readCaption,
                                    std::int64_t parts, std::int64_t line) {
    std::string text = std::string("Часть письма (строка "_w) + std::to_string(line) +
                       std::string(") помечена как "_w) + std::string(label) +
                       std::string(", но написана и прочитана "_w) + std::string(readCaption);
    if (parts > 1) text += std::string("; таких частей: "_w) + std::to_string(parts);
    return text + ".";
}

// The hex view shows a plain read from the file itself, and the text view a classic read in
// the Windows code keeps its lines there too; another program cut the file since.
inline std::string FileCutMessage(std::string_view name, bool inText = false) {
    return std::string("Файл "_w).append(name).append(
        inText ? " стал короче после чтения: в тексте вместо пропавших байтов нули"_w
               : " стал короче после чтения: в 16-ричном виде вместо пропавших байтов нули"_w);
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
