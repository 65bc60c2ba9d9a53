#pragma once
// The hex view's data: every dumped byte as it entered the read loop, and the character it became,
// kept compactly; a row's text is formatted only when it is asked for.
//
// A row holds 16 bytes: the offset and " :  ", "XX " per byte with one more blank after every
// fourth, two blanks, then the characters. The last row of a read with more than one row is
// padded so its characters line up with the rows above.
//
// The Classic rules: the offset is 6 hex digits, modulo 2^24, and each byte has one Windows-1251
// character, from the table given at the start or set by the read; a full row is 80 bytes.
//
// The True rules: the offset is as wide as the dump needs and never wraps (6 digits below 16 MiB,
// 8 below 4 GiB, then two more for each factor of 256), and the characters are Unicode, the row
// UTF-8 (rowsAreUtf8). They are worked out from the bytes when a row is formatted, never kept per
// byte, except where the read sets them (DumpChars::Windows1251). In every source a character
// below U+0020, and U+007F, stands as that one byte, as in Classic rows; the callers replace
// them for display.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_chunks.h"
#include "dumped_bytes.h"
#include "rules.h"
#include "unicode_pages.h"

namespace engine {

// Two upper-case hexadecimal digits of a byte.
inline std::array<char, 2> ByteToHex(std::uint8_t b) {
    constexpr char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

// Where the character column of a dump under the True rules comes from.
enum class DumpChars : std::uint8_t {
    // Windows-1251 characters, as under the Classic rules: the start table's, or what the read
    // sets with SetDumpChar and SetDumpCharBack (the Latin transliteration, BESM-6); each is
    // shown as its Unicode character.
    Windows1251,
    // A one-byte code: each byte's character from DumpSettings::high, ASCII below 0x80.
    OneByte,
    // UTF-8: the first byte of a well-formed sequence shows its character, the bytes that
    // continue it '.', an ill-formed byte U+FFFD.
    Utf8,
    // UTF-16 in the order of the byte-order mark the dump starts with (FE FF big-endian, else
    // little-endian); the mark shows as '.' '.'. A unit shows its character at its first byte
    // and '.' at its second; a surrogate pair its character at its first byte and '.' on the
    // other three; a surrogate without its partner U+FFFD and '.'.
    Utf16,
};
// In the computed sources (OneByte, Utf8, Utf16) SetDumpChar, SetDumpCharBack and
// useExplicitChars do nothing, so a read may call them whatever its rules.
// While a dump goes on, the bytes of a sequence its last bytes begin show '.': they are decided
// by bytes still to come. Once it is finished such a cut sequence is ill-formed.

// How a dump is shown; fixed when it starts.
struct DumpSettings {
    Rules rules = Rules::Classic;
    // The rest counts under the True rules only.
    DumpChars chars = DumpChars::Windows1251;
    // DumpChars::OneByte: the code's characters of bytes 0x80-0xFF (kCp1251HighHalf,
    // kCp866High, kKoi8rHigh, kIso88595High, kMacCyrillicHigh); read by StartDump only.
    // Null: Windows-1251.
    const HighHalf* high = nullptr;
    // How many bytes the dump will hold, when that is known at its start (a plain read of a
    // regular file: its size; an upper bound does as well): every row then has the offset width
    // this size needs. -1, a stream: each row is as wide as its own offset needs. A dump that
    // outgrows the size (the file grew while it was read) widens the rows past it.
    std::int64_t knownSize = -1;
};

class HexRows {
  public:
    using CharTable = std::array<std::uint8_t, 256>;

    // StartDump: forget every byte, with the character of a byte given by `table` until
    // SetDumpChar says otherwise. `mapped`: the file being read, when the bytes dumped are the
    // file's own from its start; they are then shown from it rather than copied. `settings`:
    // the rules of the rows, and under the True rules where their characters come from (the
    // table counts only for DumpChars::Windows1251).
    void StartDump(const CharTable& table, std::shared_ptr<const MappedFile> mapped = nullptr,
                   const DumpSettings& settings = {});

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
        else if (!charsFromBytes_ && table_[lastByte_] != c)
            makeCharsExplicit(c);
    }
    // The character of the byte `back` places before the last one dumped; for reads whose
    // character is known only bytes after it started. Needs explicit characters.
    void SetDumpCharBack(std::size_t back, std::uint8_t c) {
        if (explicitChars_) chars_.back(back) = c;
    }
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
    // Where row i's characters begin: the length of its offset and hex columns with their
    // blanks. Under the True rules a character may take several bytes of the row.
    std::size_t charsStart(std::int64_t i) const;
    // Appends row i to out (no allocation when out has room).
    void appendRow(std::int64_t i, std::string& out) const;
    // Whether the rows are UTF-8 (the True rules) rather than Windows-1251 bytes.
    bool rowsAreUtf8() const { return rules_ == Rules::True; }

    std::int64_t dumpPosition() const { return base_ + static_cast<std::int64_t>(raw_.size()); }

    // The bytes the rows show, for a search: the position (as the offsets count) of the first
    // one kept, how many there are, and each by its index from that one.
    std::int64_t firstPosition() const { return base_; }
    std::size_t byteCount() const { return raw_.size(); }
    std::uint8_t byteAt(std::size_t i) const { return raw_[i]; }
    // The bytes from i on that lie together in memory; `length` says how many.
    const std::uint8_t* bytesAt(std::size_t i, std::size_t& length) const {
        length = raw_.runLength(i);
        return raw_.run(i);
    }

    // Whether the file shown lost bytes after it was read (another program cut it): the rows
    // show zeros for them.
    bool sourceShrank() const { return raw_.sourceShrank(); }

  private:
    // A character's UTF-8 bytes.
    struct Utf8Char {
        std::array<char, 4> bytes;
        std::uint8_t size;
    };
    // A row's bytes with a few on either side, as far as the dump has them.
    struct Window {
        std::array<std::uint8_t, 3 + 16 + 3> b;
        std::size_t first;  // the row's first byte
        std::size_t end;
    };

    void makeCharsExplicit(std::uint8_t lastChar);
    void appendFullRow(std::size_t start, std::string& out) const;
    void appendTrueRow(std::size_t start, std::size_t n, std::string& out) const;
    char* putUtf8Chars(std::size_t start, std::size_t n, char* p) const;
    char* putUtf16Chars(std::size_t start, std::size_t n, char* p) const;
    Window window(std::size_t start, std::size_t n, std::size_t before, std::size_t after) const;
    int offsetDigits(std::uint64_t position) const;
    bool padded(std::size_t start, std::size_t n) const;
    bool utf16BigEndian() const;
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

    Rules rules_ = Rules::Classic;
    DumpChars source_ = DumpChars::Windows1251;
    bool charsFromBytes_ = false;  // a computed source: the read's characters are not kept
    int knownDigits_ = 6;
    std::array<Utf8Char, 256> utf8Of_{};  // the character of a byte (OneByte) or of a 1251 byte
    // The bytes just before raw_[0], kept when the view was cleared: a row's first bytes may
    // continue a sequence begun in them.
    std::array<std::uint8_t, 3> before_{};
    std::size_t beforeCount_ = 0;
    bool bigEndian_ = false;  // the UTF-16 order, kept once the byte-order mark is let go
};

}  // namespace engine
