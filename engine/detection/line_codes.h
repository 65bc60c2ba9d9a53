#pragma once
// Mixed codes by line: a text pieced together from files in different codes (a KOI-8 letter
// quoted in a Windows one, a UTF-8 log with lines from an old DOS program) is read with each
// run of lines in its own code. The detector's letter pairs weigh every line that holds a byte
// above 0x7F under each code; the runs are then chosen together over the whole text, and a
// change of code costs so much that only lines that clearly read better in another code make
// one. Lines of plain ASCII read alike in every code: they say nothing and join the run before.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "code_id.h"
#include "code_run.h"
#include "detect_code.h"
#include "utf_decoders.h"
#include "unpacking.h"
#include "work_file.h"

namespace engine {

struct LineCodes {
    // In order, covering every line; empty when no line holds a byte above 0x7F.
    std::vector<CodeRun> runs;
    bool mixed() const { return runs.size() > 1; }
};

// What a change of code costs, in nats of the letter-pair model: a line must read that much
// better in another code than its neighbours' before it starts a run of its own (twice that
// between two lines of one code).
inline constexpr int kCodeChangeNats = 24;
// A line says something only with this many bytes above 0x7F; shorter ones join the run before.
inline constexpr std::size_t kFewestHighBytes = 4;

// Takes a text a piece at a time (a line may span pieces) and finds its runs at the end.
class LineCodeScanner {
  public:
    LineCodeScanner();
    void feed(std::span<const std::uint8_t> bytes);
    LineCodes finish();

  private:
    void scanLine(const std::uint8_t* p, std::size_t n);
    void endLine();
    void flushLanes();

    // The line under way: its costs in each one-byte code, in UTF-8, and what UTF-8 made of it.
    std::uint64_t lane_[kPairLanes] = {};
    std::uint16_t partial_[kPairLanes] = {};
    unsigned partialBytes_ = 0;
    unsigned prev_ = '\n';
    bool high_ = false;
    std::uint64_t highBytes_[2] = {};  // which bytes above 0x7F the line holds
    std::size_t highCount_ = 0;        // and how many
    std::uint64_t utf8Cost_ = 0;
    unsigned prevWindows_ = '\n';
    bool utf8Good_ = true, utf8Multi_ = false;
    Utf8Decoder utf8_;
    std::int64_t line_ = 1;
    bool lineHasBytes_ = false;

    // The choice over the lines so far: the cheapest cost of ending in each code, and for every
    // line that said something, which codes came to it from another and from which.
    struct Step {
        std::int64_t line;
        std::uint16_t changed;
        std::uint8_t from;
    };
    std::vector<std::int64_t> best_;
    std::vector<Step> steps_;
    std::vector<Code> codes_;  // the states: the one-byte codes, then UTF-8
    // For each two one-byte codes, the bytes above 0x7F they read differently.
    std::vector<std::array<std::uint64_t, 2>> differ_;
};

// Whether a read by lines can apply to a file whose first block is `head`, ranked as `found`:
// not for UTF-16, nor for a file with the control bytes of no text. A text the detector found
// no single code for (its pieces read as nonsense in each) is for it.
bool LineCodesApply(std::span<const std::uint8_t> head, const Detection& found);

// The runs of a text held whole.
LineCodes DetectLineCodes(std::span<const std::uint8_t> text);

// The runs of a file, read a block at a time through `files` and unpacked as the read unpacks
// it; none when it cannot be opened or read, and none for a letter, whose parts name their own
// charsets.
std::optional<LineCodes> DetectFileLineCodes(FileSystem& files, const std::string& path,
                                             Unpacking unpacking);

// The runs of a file as the read shows it (unpacked as it unpacks it); none when a read by lines
// does not apply to it (LineCodesApply) or it cannot be read.
std::optional<LineCodes> FileLineCodes(FileSystem& files, const std::string& path,
                                       Unpacking unpacking);

}  // namespace engine
