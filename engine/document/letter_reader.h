#pragma once
// The seam between the read and a reader of letters. Reading MIME needs a large outside library,
// which the core engine does not link: a program that offers the mail unpacking (the window,
// recode-cli) puts a LetterReader into its Session (mail/mail_reader.h gives the GMime one).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "code_id.h"
#include "losses.h"

namespace engine {

// A character of a line that could not be carried over exactly; the line holds "?" there.
struct LostCharacter {
    std::size_t offset = 0;  // in the line's bytes
    char32_t character = 0;  // as in LossPlace
    LossKind kind = LossKind::NoEquivalent;
};

// Where a letter reader puts what it read.
class LetterLines {
  public:
    virtual ~LetterLines() = default;
    // One line of Windows-1251 bytes without its line end; `lost` in increasing offsets.
    virtual void add(std::string_view line, std::span<const LostCharacter> lost) = 0;
    // How far into the file the reader has come, for the gauge.
    virtual void progress(std::int64_t fileOffset) = 0;
};

class LetterReader {
  public:
    virtual ~LetterReader() = default;
    // Reads `file` (one letter, or an mbox of many) into lines. A part that names no charset is
    // read in `withoutCharset`. False when the file does not look like mail; lines given until
    // then are to be dropped.
    virtual bool read(std::string file, Code withoutCharset, LetterLines& out) const = 0;
};

}  // namespace engine
