#pragma once
// One text-view line at a time in a write code: what the write of the whole view and a
// streamed conversion both put out, so that the bytes and the losses noted are the same.

#include <cstdint>
#include <string_view>

#include "block_file.h"
#include "codes.h"
#include "document.h"
#include "losses.h"

namespace engine {

class LineWriter {
  public:
    // numbered: the lines carry the prefix a numbered read put in front, which is not written.
    LineWriter(const WriteSettings& settings, bool numbered);

    // Whether the code can lose a character at all.
    bool lossy() const { return lossy_; }

    // The losses a line would bring, noted without writing it. number: the line's, from 1.
    void noteLosses(std::string_view viewLine, std::int64_t number, LossReport& losses) const;

    // What goes before the first line: the byte-order mark when one was asked for.
    void putStart(BlockFile& block) const;
    // The line, its losses noted, and its line end; `block` has been started writing.
    void putLine(BlockFile& block, std::string_view viewLine, std::int64_t number,
                 LossReport& losses) const;

  private:
    std::string_view toWrite(std::string_view viewLine) const;

    const CodeInfo& code_;
    const MultiByteTable* multi_;
    const LossyTable* oneByte_;
    bool lossy_;
    bool numbered_;
    bool byteOrderMark_;
    bool crlf_;
};

}  // namespace engine
