#pragma once
// The seam between the read and a reader of letters. Reading MIME needs a large outside library,
// which the core engine does not link: a program that offers the mail unpacking (the window,
// perekod-cli) puts a LetterReader into its Session (mail/mail_reader.h gives the GMime one).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "code_id.h"
#include "losses.h"

namespace engine {

// A character of a line that could not be carried over exactly. The line holds there what was
// put for it: "?", a stand-in, or what the byte rules of a read made of its byte.
struct LostCharacter {
    std::size_t offset = 0;  // in the line's bytes, where what was put for it starts
    char32_t character = 0;  // as in LossPlace
    LossKind kind = LossKind::NoEquivalent;
};

// Where a letter reader puts what it read.
class LetterLines {
  public:
    virtual ~LetterLines() = default;
    // One line of UTF-8 without its line end, every character as read (valid UTF-8). `lost`:
    // what was lost on the way to it (ill-formed bytes, the losses of byte rules), at byte
    // offsets into this line, in increasing order.
    virtual void add(std::string_view line, std::span<const LostCharacter> lost) = 0;
    // How far into the file the reader has come, for the gauge.
    virtual void progress(std::int64_t fileOffset) = 0;
    // The text part whose lines come next names `label` as its charset, but is read in `read`:
    // the detector is sure that the label is wrong.
    virtual void relabelled(std::string_view label, Code read) {
        (void)label;
        (void)read;
    }
};

struct LetterSettings {
    // What a part that names no charset is read in.
    Code withoutCharset = Code::Windows;
    // Every text part is read in the charset it names, even where the detector is sure of
    // another code.
    bool trustCharset = false;
};

class LetterReader {
  public:
    virtual ~LetterReader() = default;
    // Reads `file` (one letter, or an mbox of many) into lines. False when the file does not
    // look like mail; lines given until then are to be dropped.
    virtual bool read(std::string file, const LetterSettings& settings, LetterLines& out) const = 0;
};

}  // namespace engine
