#pragma once
// Finding a word or phrase in the text view's lines, and a byte string in the hex view's bytes.
// Both run off the window's thread: they read the views' stores and change nothing, and they
// stop when asked.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code_id.h"
#include "line_sinks.h"

namespace engine {

class HexRows;

struct FindSettings {
    std::string pattern;      // UTF-8, as typed; letters match in either case
    bool yoIsYe = true;       // Ё and Е (ё and е) alike
    bool wholeWords = false;  // the match neither starts nor ends inside a word
    bool matchCase = false;   // letters match only in the case typed (grep without -i)
    bool backward = false;
    // Where the search starts: forward, a match may begin at (line, byte); backward, it must
    // begin before it. byte counts in the line's own bytes; npos means the line's end.
    std::int64_t line = 0;
    std::size_t byte = 0;
    // The classic rules cut a long line into pieces of this many bytes; a match may run on from
    // a piece of exactly this length into the next line. 0: lines are whole.
    std::size_t pieceBytes = 0;
};

enum class FindStatus { Found, NotFound, Cancelled, EmptyPattern };

struct TextMatch {
    std::int64_t line = 0;   // where the match begins
    std::size_t byte = 0;    // in that line's bytes
    std::size_t bytes = 0;   // its length in that line's bytes (the part in the first piece)
    std::size_t column = 0;  // where it begins in characters, for the view's mark
    std::size_t characters = 0;
};

struct FindResult {
    FindStatus status = FindStatus::NotFound;
    TextMatch match;
    bool wrapped = false;  // found only after going round past the end (or the start)
};

// Told now and then: how many lines (or bytes) are behind, of how many.
using FindProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Searches the lines from the settings' place to the end (the start, backward), then wraps
// round to the place once.
FindResult FindText(const TextLines& lines, const FindSettings& settings,
                    const std::atomic<bool>* cancel = nullptr, const FindProgress& progress = {});

// The hex view's search: either a byte string written in hex ("D0 9F", "d09f"), or a text,
// which `encode` turns into the bytes of the code the file was read in.
struct ByteFindSettings {
    std::string bytes;          // the bytes sought
    std::int64_t position = 0;  // forward: a match may begin here; backward: before it
    bool backward = false;
    // A text instead (TextFormsInCode): each character by any of its forms' bytes.
    std::vector<std::vector<std::string>> forms = {};
};

struct ByteFindResult {
    FindStatus status = FindStatus::NotFound;
    std::int64_t position = -1;  // of the first byte, counted as the hex view's offsets are
    std::size_t length = 0;      // of the match, in bytes
    bool wrapped = false;
};

ByteFindResult FindBytes(const HexRows& rows, const ByteFindSettings& settings,
                         const std::atomic<bool>* cancel = nullptr,
                         const FindProgress& progress = {});

// The bytes of a text (UTF-8) in a code, for a search of the hex view; none when the code lacks
// one of its characters.
std::optional<std::string> TextInCode(std::string_view utf8, Code code);

// The hex view's search for a text as the text view's search takes it: each character of
// `utf8` as the bytes, in `code`, of each of its forms (either case; Ё and Е alike with
// yoIsYe) that the code has; none when it has no form of one of them.
std::optional<std::vector<std::vector<std::string>>> TextFormsInCode(std::string_view utf8,
                                                                     Code code, bool yoIsYe,
                                                                     bool matchCase = false);

// FindText's search for one line at a time, for a reader of many files that looks at each line
// once as it comes: the settings' pattern, case, Ё and whole words; lines are whole (no pieces).
class LineFinder {
  public:
    explicit LineFinder(const FindSettings& settings);
    ~LineFinder();
    LineFinder(const LineFinder&) = delete;
    LineFinder& operator=(const LineFinder&) = delete;
    bool empty() const;
    // Where the first match in `line` begins, in its bytes; npos when there is none.
    std::size_t find(LineText line);

  private:
    struct Search;
    std::unique_ptr<Search> search_;
};

// "D0 9F", "d09f", "0xD0 0x9F": the bytes; none when the text is not hex digits in pairs.
std::optional<std::string> ParseHexBytes(std::string_view text);

}  // namespace engine
