#pragma once
// A part's decoded bytes in its charset, as the Windows-1251 text the views hold, and that text
// cut into lines.

#include <string>
#include <string_view>
#include <vector>

#include "code_id.h"
#include "letter_reader.h"

namespace mail {

// Windows-1251 bytes with the places ("?") of what could not be carried over, in order.
struct Cp1251Text {
    std::string bytes;
    std::vector<engine::LostCharacter> lost;

    void put(std::uint8_t b) { bytes += static_cast<char>(b); }
    void putLost(char32_t character, engine::LossKind kind) {
        noteLost(character, kind);
        bytes += '?';
    }
    // A loss at the next byte put (a stand-in follows).
    void noteLost(char32_t character, engine::LossKind kind) {
        lost.push_back({bytes.size(), character, kind});
    }
    // A character as its Windows-1251 byte, or "?" when the code has none.
    void putCharacter(char32_t cp);
};

// `charset` as the letter names it (empty: none). A charset of the table of codes is read by the
// table (KOI8-R by its standard), any other through iconv; with none, or one iconv does not
// know, the bytes are read in `withoutCharset`.
Cp1251Text ToCp1251(std::string_view bytes, std::string_view charset, engine::Code withoutCharset);

// UTF-8, as GMime gives decoded header fields and file names.
Cp1251Text Utf8ToCp1251(std::string_view utf8);

// Hands `text` to `out` line by line: cut at LF, without CR. A last line without LF is given
// too; an empty text gives no line.
void AddLines(const Cp1251Text& text, engine::LetterLines& out);

}  // namespace mail
