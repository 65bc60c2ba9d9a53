#pragma once
// Repair of text that was read in the wrong code and saved again ("РџСЂРёРІРµС‚" for "Привет"):
// a search over chains "saved in A, read as B, saved in C", one or two layers deep, over every
// code of the table plus Latin-1 and Windows-1252, for the reading the language model likes best.
// A chain is taken only when its text is far better than the text as it stands, so that a clean
// text is never "repaired": the text as it stands is scored as a text of its own language where
// it is one (Serbian "Љубљана", French "café": language_letters.h). Each layer is undone exactly: a byte a code leaves undefined was read
// as U+0080 + byte, as Windows reads it, and goes back to that byte.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "code_id.h"
#include "unicode_pages.h"

namespace engine {

// A code a text can have been saved in or misread as: a row of the table of codes, or one of the
// Western codes Russian text is commonly misread as.
struct MisreadCode {
    std::string_view name;    // as perekod-cli names codes; "latin1" and "cp1252" for the two
    std::string_view title;   // Windows-1251, as messages name it ("Koi-8")
    const HighHalf* high;     // a one-byte code's upper half; null for UTF-8
    std::optional<Code> row;  // the table's row, if any
};

// UTF-8 first, then the table's one-byte codes in its order, then Latin-1 and Windows-1252 (each
// unless the table holds it).
std::span<const MisreadCode> MisreadCodes();

// One misreading: text saved in `savedIn` was read as `readAs` (a one-byte code); indexes into
// MisreadCodes().
struct Misreading {
    std::uint8_t savedIn;
    std::uint8_t readAs;
    bool operator==(const Misreading&) const = default;
};

struct RepairSettings {
    // The chain is chosen on this many characters from the start, then applied to the whole text.
    std::size_t sampleChars = 16384;
    int maxLayers = 2;
    // The text is the start of a longer one (a file's head): a character the cut split, the first
    // half of a misread pair, is dropped from its end rather than taken for damage the chain
    // cannot undo.
    bool cutEnd = false;
    // The text's code was the detector's guess, and not a certain one: a repair stacked on that
    // guess is made only when it is certain itself (a clean Mac text read as Windows is no damage
    // to undo).
    bool readUncertain = false;
};

struct RepairResult {
    // A chain was found whose text is far better than the text as it stands; `text` holds it.
    bool repaired = false;
    // The chain stands far ahead of any other reading, and fits the whole text.
    bool certain = true;
    // Damage was found in the start but the chain did not fit the rest of the text, which then
    // comes out as it was.
    bool didNotFit = false;
    std::vector<Misreading> chain;  // in the order they happened: the first misreading first
    double gain = 0;                // how much likelier the repaired text is, in nats
    // Characters lost on the way (a blank or "?" put for them) that the repair filled in with
    // the model's best guess; a repair that guessed is never certain.
    std::size_t guessed = 0;
    std::u32string text;            // the repaired text, when repaired
};

// The repair of a text as it stands (its characters).
RepairResult RepairText(std::u32string_view text, const RepairSettings& settings = {});

// Builds the tables the repair makes on first use, as PrepareDetector does the detector's.
void PrepareRepair();

// The characters of a file's bytes for the repair: UTF-8 (a byte-order mark dropped) when the bytes
// are well-formed UTF-8, else by the code the detector finds; `code` tells which. `head`: the bytes
// are the file's first block, whose last character may be cut.
struct FileCharacters {
    std::u32string text;
    Code code = Code::Utf8;
    bool certain = true;  // UTF-8, or the detector was certain of the code
};
FileCharacters CharactersOfFile(std::span<const std::uint8_t> bytes, bool head = false);

// Text as UTF-8.
std::string Utf8OfText(std::u32string_view text);
// Well-formed UTF-8 as its characters; an ill-formed byte becomes U+FFFD.
std::u32string TextOfUtf8(std::string_view utf8);

// The repair of a whole file: the chain is chosen on its first block, then undone over the file a
// stretch of lines at a time, so that memory does not grow with the file.
struct FileRepair {
    RepairResult result;  // without its text
    Code savedAs = Code::Utf8;
    // The text in UTF-8: repaired, or else as it was; empty when `sameBytes`.
    std::string utf8;
    // Nothing repaired in a UTF-8 file: the text is the file's bytes as they are.
    bool sameBytes = false;
};
FileRepair RepairFile(std::span<const std::uint8_t> bytes);

}  // namespace engine
