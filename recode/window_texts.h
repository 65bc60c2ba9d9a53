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

// By the true rules, before a read, a new file or the exit would lose unwritten changes, and
// before a write over a file that is there (%1: its name).
inline constexpr std::string_view kUnwrittenQuestion =
    "Изменения в тексте не записаны. Записать файл ?"_w;
inline constexpr std::string_view kWriteButton = "Записать"_w;
inline constexpr std::string_view kDontWriteButton = "Не записывать"_w;
inline constexpr std::string_view kCancelButton = "Отмена"_w;
inline constexpr std::string_view kWriteOverQuestion = "Файл %1 уже есть. Записать поверх него ?"_w;
inline constexpr std::string_view kWriteOverButton = "Записать поверх"_w;

// The items of the views' context menu and of "Дополнительно..." for undo and redo.
inline constexpr std::string_view kCopyItem = "Копировать  (Ctrl+C)"_w;
inline constexpr std::string_view kSelectAllItem = "Выделить все  (Ctrl+A)"_w;
inline constexpr std::string_view kFindItem = "Найти...  (Ctrl+F)"_w;
inline constexpr std::string_view kGoToLineItem = "Перейти к строке...  (Ctrl+G)"_w;
inline constexpr std::string_view kGoToOffsetItem = "Перейти к смещению...  (Ctrl+G)"_w;
inline constexpr std::string_view kUndoItem = "Отменить правку  (Ctrl+Z)"_w;
inline constexpr std::string_view kRedoItem = "Вернуть правку  (Ctrl+Y)"_w;

// The status line (%1, %2: numbers).
inline constexpr std::string_view kLineAndColumn = "Строка %1, колонка %2"_w;
inline constexpr std::string_view kOffset = "Смещение %1"_w;
inline constexpr std::string_view kLinesInAll = "строк: %1"_w;
inline constexpr std::string_view kByLines = "по строкам"_w;
inline constexpr std::string_view kTrueRules = "все знаки"_w;
inline constexpr std::string_view kDosEnds = "концы строк CR LF"_w;
inline constexpr std::string_view kUnixEnds = "концы строк LF"_w;
inline constexpr std::string_view kUnwritten = "не записано"_w;

}  // namespace recode::window_texts
