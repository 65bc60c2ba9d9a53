#pragma once
// The program-wide state of one run: file names, switches, counters of the last read, and the
// menu's options as typed values. One instance exists for a run; its owner passes it by reference.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "code_id.h"
#include "code_run.h"
#include "rules.h"
#include "unpacking.h"

namespace engine {

enum class ViewMode { Text, Hex };

// View numbers of ShowView: 0 help, 1 text, 2 hex, -1 the progress gauge.
inline constexpr int kHelpView = 0;
inline constexpr int kTextView = 1;
inline constexpr int kHexView = 2;
inline constexpr int kGauge = -1;

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

// The F5 colour cycle: white, aqua, lime, red, yellow, blue, silver, fuchsia, gray.
inline constexpr std::array<Rgb, 9> ViewColors = {{{255, 255, 255},
                                                   {0, 255, 255},
                                                   {0, 255, 0},
                                                   {255, 0, 0},
                                                   {255, 255, 0},
                                                   {0, 0, 255},
                                                   {192, 192, 192},
                                                   {255, 0, 255},
                                                   {128, 128, 128}}};
inline constexpr Rgb kWhite = ViewColors[0];
inline constexpr Rgb kAqua = ViewColors[1];

// The check marks of the menu. Each radio group is one typed value, so exactly one item of a
// group is checked by construction.
struct Options {
    ReadCode readCode = ReadCode::Windows;
    Unpacking unpacking = Unpacking::None;
    bool numerate = false;      // "Нумеровать строки при чтении"
    bool clearColumns = false;  // "Гасить 73-80 позиции строк"
    ViewMode viewMode = ViewMode::Text;
    LineEnds lineEnds = LineEnds::Dos;
    WriteCode writeCode = WriteCode::Windows;
    Rules rules = Rules::Classic;  // the window starts with the classic rules
    // Mail: read each text part in the charset it names, even where the detector is sure of
    // another code.
    bool trustCharset = false;
};

// Enabled flags of the menu items whose availability changes.
struct CommandFlags {
    bool options = false;      // mnuOptions
    bool write = false;        // mnuWrite
    bool backToLatin = false;  // mnuBackToLatin
};

struct ViewerState {
    std::string InputFileName;
    std::string OutputFileName;
    std::string StartArgument = "?";
    bool TextChanged = false;
    bool FileLoaded = false;
    int CurrentView = kHelpView;
    int ColorIndex = 0;
    bool NumberLines = false;
    bool ShowHeaderNotice = true;
    std::optional<ReadCode> ReadCodeItem;
    std::optional<WriteCode> WriteCodeItem;
    std::string HeaderNotice;
    // Counts can exceed 2^31 in files over 2 GiB; the report caps them at 9999 anyway.
    std::array<std::int64_t, 256> ByteCounts{};
    std::int64_t MaxLineLength = 0;
    // The read under way can no longer stop as "not a text": the file's size is known and its
    // line ends so far let the test pass whatever follows. The lines it gave out are final.
    bool CertainlyText = false;
    int StatisticsLine = 0;

    // The detector's ranking of the current file's codes, and which of them was read last (F6
    // reads the next).
    std::vector<Code> DetectedCodes;
    std::size_t DetectedIndex = 0;
    // The runs of the last read by lines, each read in its own code; a read again (another rule
    // set, numbering) keeps them, a read in a code chosen or another file ends them.
    std::vector<CodeRun> LineRuns;

    Options options;
    CommandFlags enabled;
};

}  // namespace engine
