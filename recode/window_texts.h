#pragma once
// What the window alone says in its message bar, in the program's Windows-1251.

#include <string_view>

#include "cp1251.h"

namespace recode::window_texts {

using engine::operator""_w;

inline constexpr std::string_view kReadStopped =
    "Чтение прервано клавишей Esc: на экране только начало файла, записать его нельзя"_w;
// Before the file's name.
inline constexpr std::string_view kWriteStopped = "Запись прервана клавишей Esc: файл "_w;
inline constexpr std::string_view kWriteStoppedKept = " остался прежним"_w;
inline constexpr std::string_view kWriteStoppedNone = " не создан"_w;
inline constexpr std::string_view kWriteStoppedPart = " получил только часть текста"_w;
// Before the file's name and the system's reason.
inline constexpr std::string_view kCannotWrite = "Не удалось записать файл "_w;
inline constexpr std::string_view kNotText =
    "Похоже, это не текст: прочитано только начало файла. Все его байты покажет 16-ричный вид"_w;
inline constexpr std::string_view kShowHex = "16-ричный вид (F4)"_w;

}  // namespace recode::window_texts
