/*
 * Gives the find and go-to code its fixed Russian wording as compile-time constants, each literal
 * passed through _w, so the strings need no setting up at run time and stay valid as long as the
 * program runs.
 */
#pragma once
// What the find bar and the go-to prompt say, in the program's Windows-1251.

#include <string_view>

#include "cp1251.h"

namespace engine::find_texts {

inline constexpr std::string_view kFind = "Найти:"_w;
inline constexpr std::string_view kYoIsYe = "Ё как Е"_w;
inline constexpr std::string_view kWholeWords = "Слово целиком"_w;
inline constexpr std::string_view kNext = "Далее"_w;
inline constexpr std::string_view kPrevious = "Назад"_w;
inline constexpr std::string_view kHexHint = "байты 16-рично (D0 9F) или текст в коде чтения"_w;
inline constexpr std::string_view kTextHint = "слово или фраза"_w;
inline constexpr std::string_view kNotFound = "Не найдено"_w;
// For a forward search that went on past the end; the next one is for a backward search that went
// past the start.
inline constexpr std::string_view kWrappedToStart = "Найдено с начала файла"_w;
inline constexpr std::string_view kWrappedToEnd = "Найдено с конца файла"_w;
inline constexpr std::string_view kCancelled = "Поиск прерван"_w;
// Differs from kNotFound: a character of the text has no bytes in the file's code, so there is
// nothing to look for.
inline constexpr std::string_view kNotInCode = "Этого текста нет в коде, в котором прочитан файл"_w;
inline constexpr std::string_view kSearching = "Поиск... (Esc - прервать)"_w;

inline constexpr std::string_view kGoToCaption = "Перейти"_w;
inline constexpr std::string_view kCancel = "Отмена"_w;
// %1 is a placeholder for the upper bound, to be filled in before the text is shown.
inline constexpr std::string_view kGoToLine = "Номер строки (1 - %1):"_w;
// The final dot decides the base: 1000 is offset 4096, 1000. is one thousand.
inline constexpr std::string_view kGoToOffset =
    "Смещение: 16-ричное (1A2B00, 0x1A2B00) или десятичное с точкой в конце (1000.):"_w;
inline constexpr std::string_view kBadLine = "Нет строки с таким номером"_w;
inline constexpr std::string_view kBadOffset = "Нет такого смещения в файле"_w;

}  // namespace engine::find_texts
