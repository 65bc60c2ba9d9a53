#pragma once
// What the document operations fill and read: the lines of a text and the rows of a hex dump.
// They have no looks (colour, visibility, hint): the views of the layer above add those.

#include <cstdint>
#include <memory>
#include <string_view>

#include "line_text.h"

namespace engine {

class HexRows;
class MappedFile;

// Lines with a selected flag each. A line is Windows-1251 bytes, or UTF-8 where it holds a
// character that code lacks (line_text.h); the classic rules make only the first.
class TextLines {
  public:
    virtual ~TextLines() = default;
    virtual std::int64_t count() const = 0;
    // The line with its form: what every consumer of lines reads.
    virtual LineText lineText(std::int64_t i) const = 0;
    // The bytes of a line that is known to be in the Windows form, as every classic line is.
    std::string_view line(std::int64_t i) const { return lineText(i).bytes(); }
    // Replacing a line clears its selection mark.
    virtual void replaceLine(std::int64_t i, LineText text) = 0;
    virtual void appendLine(LineText text) = 0;
    void replace(std::int64_t i, std::string_view text) { replaceLine(i, {text}); }
    void append(std::string_view text) { appendLine({text}); }
    virtual void remove(std::int64_t i) = 0;
    // Removes every selected line in one pass; returns how many were removed. The same as
    // removing them one by one from the last to the first, without the quadratic cost.
    virtual std::int64_t removeSelected() = 0;
    virtual void clear() = 0;
    virtual bool isSelected(std::int64_t i) const = 0;
    virtual void markSelected(std::int64_t i) = 0;

    // A read of a mapped file offers the mapping; lines that can be kept as places in it take
    // it and say so. The read then gives them the lines that are the file's own bytes by
    // appendFileLine: `text` is the read's copy, to look at now, `inFile` the same bytes in the
    // mapping, to keep. Touching `inFile` would bring the file's pages into the process. With
    // `table` (256 bytes, static), the lines are the file's bytes seen through it: `text` is
    // `inFile` translated.
    virtual bool holdFile(const std::shared_ptr<const MappedFile>& /*file*/,
                          const std::uint8_t* /*table*/ = nullptr) {
        return false;
    }
    virtual void appendFileLine(LineText text, std::string_view /*inFile*/) { appendLine(text); }
};

// The dump rows, kept as per-byte data and formatted on request (hex_rows.h).
class HexDump {
  public:
    virtual ~HexDump() = default;
    virtual HexRows& rows() = 0;
    virtual const HexRows& rows() const = 0;
    virtual std::int64_t count() const = 0;
    virtual void clear() = 0;
};

}  // namespace engine
