#pragma once
// Tells the code of a text by its first bytes: every readable code of the table of codes, plain
// ASCII (which any code reads alike) and "not a text", ranked with a score each.

#include <cstddef>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "code_id.h"

namespace engine {

// The detector looks at no more than the first block of a file.
inline constexpr std::size_t kDetectBytes = 250000;

// A control character that a text does not hold (other than tab, LF, FF, CR and the ESC that
// starts a terminal's colours in logs); a file with more of them than one in a hundred
// characters is no text.
constexpr bool IsStrayControl(char32_t c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != 0x1B;
}
constexpr bool TooManyControls(std::int64_t controls, std::int64_t characters) {
    return controls * 100 > characters;
}

enum class Guess : std::uint8_t {
    Code,    // a row of the table of codes
    Ascii,   // no byte above 0x7F and no Russian in Latin letters
    Binary,  // not a text
};

struct Candidate {
    Guess guess = Guess::Code;
    Code code = Code::Windows;  // for Guess::Code
    double score = 0;           // 0 to 1; the scores of a ranking add up to 1
    std::string_view why;       // a few words, in English
    // A code that reads the text just as an earlier code of the table does is no hypothesis of
    // its own: it takes no score, and this names the code it reads the text as.
    std::optional<Code> readsAs;
    // The code's name in the table, "ascii" or "binary".
    std::string_view name() const;
};

// How high the best score must be for a reading to be certain.
inline constexpr double kCertainScore = 0.995;

struct Detection {
    std::vector<Candidate> ranked;  // best first; never empty
    // Whether the best reading may be acted on alone (a file written in it, a suggestion made):
    // on the evaluation texts, a certain reading is wrong in fewer than one case in a thousand.
    // Never for a file that is not a text.
    bool certain = false;
    bool binary() const { return ranked.front().guess == Guess::Binary; }
    // The code to read the text in: the best code; any code reads plain ASCII, and a binary
    // file is read as the program always read it, in the Windows code.
    Code readCode() const {
        return ranked.front().guess == Guess::Code ? ranked.front().code : Code::Windows;
    }
    // The best candidate that reads the text in another code than readCode(), if any.
    const Candidate* runnerUp() const;
    // Whether two codes read the text alike.
    bool readAlike(Code a, Code b) const;
};

Detection DetectCode(std::span<const std::uint8_t> head);

// Builds the tables the detector makes from its model on first use (some milliseconds): the
// window does it on a second thread at its start, so that its first read's suggestion does not
// wait for them.
void PrepareDetector();

}  // namespace engine

namespace engine {

// The letter-pair costs of every one-byte code side by side, for a look at each line of a text
// (line_codes.h): the lanes of a pair, previous byte * 256 + byte, hold its cost in each code
// of PairScoredCodes(), in the detector's units (PairCostUnitsPerNat() to a nat), unused lanes 0.
inline constexpr std::size_t kPairLanes = 16;
using PairCostLanes = std::array<std::uint8_t, 256 * 256 * kPairLanes>;
std::span<const Code> PairScoredCodes();
const PairCostLanes& ThePairCostLanes();
int PairCostUnitsPerNat();

}  // namespace engine
