#pragma once
// A file's head as its read shows it, and the detector's verdict on it: the one way the window,
// the suggestion after a read and perekod-cli come to a file's code.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "code_id.h"
#include "detect_code.h"
#include "unpacking.h"
#include "work_file.h"

namespace engine {

// The first block of the file as the read shows it (unpacked as the read unpacks it); none when
// it cannot be opened or read, and none for a letter, whose parts name their own charsets.
std::optional<std::vector<std::uint8_t>> ReadShownHead(FileSystem& files, const std::string& path,
                                                       Unpacking unpacking = Unpacking::None);
// That block, ranked.
std::optional<Detection> DetectFileCode(FileSystem& files, const std::string& path,
                                        Unpacking unpacking = Unpacking::None);

// How many bytes of a file the detector takes to see kDetectBytes of its text when the read
// unpacks it as `unpacking` does: a packed text spends up to three bytes on one ("=XX"), and
// line ends besides.
std::size_t PackedHeadBytes(Unpacking unpacking);

// A head already in memory (a file's first PackedHeadBytes, taken once so that a stream is read
// once) and the detector's verdict on it, unpacked as ReadShownHead unpacks a file's head: for
// the same file, the same verdict as DetectFileCode. A letter is ranked as its bytes are.
struct HeadCode {
    std::vector<std::uint8_t> shown;  // the head as the read shows it, up to kDetectBytes
    Detection found;
};
HeadCode DetectHeadCode(std::span<const std::uint8_t> raw, Unpacking unpacking);

// The codes of a ranking that read the text differently, best first (plain ASCII left out, and
// a code that reads it as one before it does not count twice); only codes that scored, and none
// for a file that is not a text.
std::vector<Code> RankedCodes(const Detection& found);

// How high the best score must be for the detector to be sure of it: sure enough to suggest
// another code after a read, or to read a letter's part in another code than it names.
inline constexpr double kSureScore = 0.8;

// Whether the detector is sure enough that the file is in another code than `read` to say so
// after a read.
std::optional<Code> ConfidentOtherCode(const Detection& found, Code read);

}  // namespace engine
