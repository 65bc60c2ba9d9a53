#pragma once
// The texts of the window's notices and messages; those perekod-cli gives too are in
// file_notices.h, so that the two say the same.

#include <cstdint>
#include <string>
#include <string_view>

#include "cp1251.h"
#include "file_notices.h"

namespace engine {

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

}  // namespace engine
