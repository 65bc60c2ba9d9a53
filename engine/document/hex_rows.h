#pragma once
// The hex view's data: every dumped byte as it entered the read loop, and the character it became,
// kept compactly; a row's text is formatted only when it is asked for.
//
// A row holds 16 bytes: "OOOOOO :  " (the offset modulo 2^24), "XX " per byte with one more blank
// after every fourth, two blanks, then the characters. A full row is 80 bytes; the last row of a
// read with more than one row is padded so its characters line up with the rows above.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_chunks.h"
#include "dumped_bytes.h"

namespace engine {

// Two upper-case hexadecimal digits of a byte.
inline std::array<char, 2> ByteToHex(std::uint8_t b) {
    constexpr char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

class HexRows {
  public:
    using CharTable = std::array<std::uint8_t, 256>;

    // StartDump: forget every byte, with the character of a byte given by `table` until
    // SetDumpChar says otherwise. `mapped`: the file being read, when the bytes dumped are the
    // file's own from its start; they are then shown from it rather than copied.
    void StartDump(const CharTable& table, std::shared_ptr<const MappedFile> mapped = nullptr);

    void DumpByte(std::uint8_t b) {
        raw_.push_back(b);
        lastByte_ = b;
        if (explicitChars_) chars_.push_back(table_[b]);
    }
    void DumpBytes(const std::uint8_t* bytes, std::size_t n) {
        if (n == 0) return;
        raw_.append(bytes, n);
        lastByte_ = bytes[n - 1];
        if (explicitChars_)
            for (std::size_t k = 0; k < n; ++k) chars_.push_back(table_[bytes[k]]);
    }
    void SetDumpChar(std::uint8_t c) {
        if (explicitChars_)
            chars_.back() = c;
        else if (table_[lastByte_] != c)
            makeCharsExplicit(c);
    }
    // The character of the byte `back` places before the last one dumped; for reads whose
    // character is known only bytes after it started. Needs explicit characters.
    void SetDumpCharBack(std::size_t back, std::uint8_t c) { chars_.back(back) = c; }
    // Keeps the per-byte characters in their own array from the start; for reads whose
    // characters are not a function of the byte (a Latin look-ahead).
    void useExplicitChars();
    void FinishDump() { finished_ = true; }

    // The view is cleared: the rows added so far go, the row still being built stays.
    void clearAddedRows();

    std::int64_t rowCount() const;
    std::string row(std::int64_t i) const;
    // How many bytes row i shows (16, fewer in the last row).
    std::size_t rowBytes(std::int64_t i) const;
    // Appends row i to out (no allocation when out has room).
    void appendRow(std::int64_t i, std::string& out) const;

    std::int64_t dumpPosition() const { return base_ + static_cast<std::int64_t>(raw_.size()); }

    // Whether the file shown lost bytes after it was read (another program cut it): the rows
    // show zeros for them.
    bool sourceShrank() const { return raw_.sourceShrank(); }

  private:
    void makeCharsExplicit(std::uint8_t lastChar);
    void appendFullRow(std::size_t start, std::string& out) const;
    std::uint8_t charAt(std::size_t k) const {
        return explicitChars_ ? chars_[k] : table_[raw_[k]];
    }

    CharTable table_{};
    DumpedBytes raw_;
    std::uint8_t lastByte_ = 0;
    ByteChunks chars_;
    bool explicitChars_ = false;
    std::int64_t base_ = 0;  // position of raw_[0], a multiple of 16
    bool rowAdded_ = false;  // a row was added in this read: the last one gets padded
    bool finished_ = false;
};

}  // namespace engine
