#pragma once
// UTF-8 and UTF-16 decoders that take one byte at a time, so that a sequence cut by the end of a
// block simply continues with the next block's first byte.
//
// Ill-formed input is cut the way the Unicode standard recommends (the maximal subpart): when a
// byte cannot continue the sequence begun before it, the bytes of that sequence are one
// ill-formed piece, and the byte starts afresh.

#include <cstdint>

namespace engine {

struct DecodeStep {
    enum Kind : std::uint8_t {
        Pending,  // the byte is part of a character not yet complete
        Char,     // the byte completes the character `cp` of `length` bytes
        Bad,      // the byte ends an ill-formed piece of `length` bytes
    };
    std::uint8_t abandoned = 0;  // bytes before this one that turned out one ill-formed piece
    std::uint8_t skipped = 0;    // bytes between those and this one, still undecided
    Kind kind = Pending;
    std::uint8_t length = 0;
    char32_t cp = 0;
};

class Utf8Decoder {
  public:
    DecodeStep feed(std::uint8_t b) {
        DecodeStep step;
        if (need_ > 0) {
            if (b >= lower_ && b <= upper_) {
                cp_ = (cp_ << 6) | (b & 0x3F);
                ++have_;
                lower_ = 0x80;
                upper_ = 0xBF;
                if (have_ < need_) return step;
                step.kind = DecodeStep::Char;
                step.length = static_cast<std::uint8_t>(have_);
                step.cp = cp_;
                need_ = 0;
                return step;
            }
            step.abandoned = static_cast<std::uint8_t>(have_);
            need_ = 0;
        }
        start(b, step);
        return step;
    }

    // No sequence under way.
    bool idle() const { return need_ == 0; }
    // The byte fed last began a sequence of more bytes.
    bool justStarted() const { return need_ > 0 && have_ == 1; }

    // The end of the input: how many bytes of an unfinished sequence are ill-formed.
    int finish() {
        int n = need_ > 0 ? have_ : 0;
        need_ = 0;
        return n;
    }

  private:
    void start(std::uint8_t b, DecodeStep& step) {
        if (b < 0x80) {
            step.kind = DecodeStep::Char;
            step.length = 1;
            step.cp = b;
            return;
        }
        lower_ = 0x80;
        upper_ = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need_ = 2;
            cp_ = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need_ = 3;
            cp_ = b & 0x0F;
            if (b == 0xE0) lower_ = 0xA0;  // no overlong forms
            if (b == 0xED) upper_ = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need_ = 4;
            cp_ = b & 0x07;
            if (b == 0xF0) lower_ = 0x90;
            if (b == 0xF4) upper_ = 0x8F;  // nothing past U+10FFFF
        } else {
            step.kind = DecodeStep::Bad;
            step.length = 1;
            return;
        }
        have_ = 1;
        step.kind = DecodeStep::Pending;
    }

    int need_ = 0;
    int have_ = 0;
    char32_t cp_ = 0;
    std::uint8_t lower_ = 0x80, upper_ = 0xBF;
};

// Code units of two bytes in the order the byte-order mark chose; surrogate pairs make one
// character, a surrogate without its partner is one ill-formed piece of its two bytes (as
// Python's decoder and the Unicode standard cut it), and an odd byte at the end one more.
class Utf16Decoder {
  public:
    explicit Utf16Decoder(bool bigEndian) : bigEndian_(bigEndian) {}

    DecodeStep feed(std::uint8_t b) {
        DecodeStep step;
        if (!haveFirst_) {
            first_ = b;
            haveFirst_ = true;
            return step;
        }
        haveFirst_ = false;
        char32_t unit = bigEndian_ ? (char32_t{first_} << 8) | b : (char32_t{b} << 8) | first_;
        if (high_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                step.kind = DecodeStep::Char;
                step.length = 4;
                step.cp = 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00);
                high_ = 0;
                return step;
            }
            // The high surrogate alone; this unit is read afresh.
            step.abandoned = 2;
            step.skipped = 1;  // this unit's first byte
            high_ = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
            return step;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A lone low surrogate: this unit's two bytes, the first of which came before.
            step.kind = DecodeStep::Bad;
            step.length = 2;
            return step;
        }
        step.kind = DecodeStep::Char;
        step.length = 2;
        step.cp = unit;
        return step;
    }

    // The end of the input: how many bytes are left over, one ill-formed piece.
    int finish() {
        int n = (high_ != 0 ? 2 : 0) + (haveFirst_ ? 1 : 0);
        high_ = 0;
        haveFirst_ = false;
        return n;
    }

  private:
    bool bigEndian_;
    bool haveFirst_ = false;
    std::uint8_t first_ = 0;
    char32_t high_ = 0;
};

}  // namespace engine

namespace engine {

// The next character of text known to be well-formed UTF-8 (a line the views hold in UTF-8);
// moves p past it.
inline char32_t NextOfValidUtf8(const std::uint8_t*& p) {
    const std::uint8_t b = *p++;
    if (b < 0x80) return b;
    if (b < 0xE0) return (char32_t{b & 0x1Fu} << 6) | (*p++ & 0x3Fu);
    if (b < 0xF0) {
        char32_t cp = (char32_t{b & 0x0Fu} << 12) | (char32_t{p[0] & 0x3Fu} << 6) | (p[1] & 0x3Fu);
        p += 2;
        return cp;
    }
    char32_t cp = (char32_t{b & 0x07u} << 18) | (char32_t{p[0] & 0x3Fu} << 12) |
                  (char32_t{p[1] & 0x3Fu} << 6) | (p[2] & 0x3Fu);
    p += 3;
    return cp;
}

}  // namespace engine
