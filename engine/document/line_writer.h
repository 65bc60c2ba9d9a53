#pragma once
// One text-view line at a time in a write code: what the write of the whole view and a
// streamed conversion both put out, so that the bytes and the losses noted are the same.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "block_file.h"
#include "codes.h"
#include "document.h"
#include "line_text.h"
#include "losses.h"

namespace engine {

class LineWriter {
  public:
    // numbered: the lines carry the prefix a numbered read put in front, which is not written.
    LineWriter(const WriteSettings& settings, bool numbered);

    // Whether the code can lose a character at all: a line held in UTF-8 can hold one that any
    // one-byte code lacks.
    bool lossy() const { return lossy_ || (way_ != Way::Utf8 && way_ != Way::Utf16); }

    // The losses a line would bring, noted without writing it. number: the line's, from 1.
    void noteLosses(LineText viewLine, std::int64_t number, LossReport& losses) const;

    // What goes before the first line: the byte-order mark when one was asked for (UTF-16
    // always has one).
    void putStart(BlockFile& block) const;
    // The line, its losses noted, and its line end; `block` has been started writing.
    void putLine(BlockFile& block, LineText viewLine, std::int64_t number,
                 LossReport& losses) const;

  private:
    enum class Way : std::uint8_t {
        OneByte,  // a byte table (the classic rules)
        Multi,    // up to four bytes a byte (classic Latin and UTF-8, true Latin)
        Meaning,  // a one-byte code by each character's meaning (true rules)
        Utf8,
        Utf16,
    };
    LineText toWrite(LineText viewLine) const;
    // A line character by character, where no table of its form serves; with no block, only
    // its losses are noted.
    void putCharacters(BlockFile* block, LineText line, std::int64_t number,
                       LossReport* losses) const;
    void putEnd(BlockFile& block) const;

    const CodeInfo& code_;
    Rules rules_;
    Way way_;
    const MultiByteTable* multi_ = nullptr;
    const LossyTable* oneByte_ = nullptr;
    const TrueWriteTable* meaning_ = nullptr;
    // By meaning, a line of ASCII and letters only (no byte 0x80-0xBF) takes a byte for a byte.
    std::array<std::uint8_t, 256> letters_{};
    bool lettersOneByte_ = false;
    bool lettersLost_ = false;  // the target lacks Russian letters: every line is looked at
    bool lossy_;
    // omitLacking: what the target lacks is left out; multi_ then points into omitted_.
    bool omit_ = false;
    std::shared_ptr<const MultiByteTable> omitted_;
    bool numbered_;
    bool byteOrderMark_;
    bool crlf_;
};

}  // namespace engine
