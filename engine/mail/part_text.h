#pragma once
// A part's decoded bytes in its charset, as UTF-8 text with every character as read, and that
// text cut into lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_id.h"
#include "letter_reader.h"

namespace mail {

// Valid UTF-8 with the places of what was lost on the way (a "?" put for an ill-formed byte, a
// byte the read's rules gave another meaning), in order.
struct Utf8Text {
    std::string bytes;
    std::vector<engine::LostCharacter> lost;

    void put(char32_t cp);
    void putLost(char32_t character, engine::LossKind kind) {
        noteLost(character, kind);
        bytes += '?';
    }
    // A loss at the next character put.
    void noteLost(char32_t character, engine::LossKind kind) {
        lost.push_back({bytes.size(), character, kind});
    }
    void append(const Utf8Text& more) {
        for (auto l : more.lost) {
            l.offset += bytes.size();
            lost.push_back(l);
        }
        bytes += more.bytes;
    }
};

// `charset` as the letter names it (empty: none). A charset of the table of codes is read by each
// byte's meaning in it (KOI8-R by its standard), any other through iconv; with none, or one iconv
// does not know, the bytes are read in `withoutCharset` by that read's rules, each Windows-1251
// byte they give as its character.
Utf8Text DecodePart(std::string_view bytes, std::string_view charset, engine::Code withoutCharset);

// The name iconv knows a code of the table by (its first alias); empty for a code that is read by
// rules of its own (Latin, BESM-6) or UTF-16.
std::string CharsetOf(engine::Code code);

// The code a text part is truly in when the detector is sure that it is not in the charset it
// names (a table code, or one that cannot hold eight-bit text); none when the label may stand.
std::optional<engine::Code> CodeBehindLabel(std::string_view bytes, std::string_view charset);

// UTF-8 as GMime gives decoded header fields and file names, each ill-formed byte a "?".
Utf8Text CheckedUtf8(std::string_view utf8);

// Hands `text` to `out` line by line: cut at LF, without CR. A last line without LF is given
// too; an empty text gives no line.
void AddLines(const Utf8Text& text, engine::LetterLines& out);

}  // namespace mail
