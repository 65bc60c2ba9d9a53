/*
 * Turns lines of the text view into the bytes of a chosen output code and records the characters
 * changed or dropped on the way. The constructor settles the route once, by one-byte table, by
 * multi-byte table or character by character, and the line methods then follow it. A caller puts
 * the start first and then the lines, each of which brings its own line end. Lines held in
 * Windows-1251 mostly go through tables in bulk, while lines held in UTF-8 are copied whole or
 * decoded. The output position lives in the BlockFile and the losses in the LossReport, so the
 * writer itself does not change between lines.
 */
#include "line_writer.h"

#include <algorithm>
#include <cstring>

#include "utf_decoders.h"

namespace engine {
namespace {

// Whether a line holds a byte from 0x80 to 0xBF, eight bytes at a time: the only bytes any
// write can lose (the Russian letters and ASCII always pass; the code tests check every write
// table for it), and rare in most lines.
bool MayLose(std::string_view line) {
    constexpr std::uint64_t kTop2 = 0xC0C0C0C0C0C0C0C0ull, k80 = 0x8080808080808080ull;
    constexpr std::uint64_t k01 = 0x0101010101010101ull;
    std::size_t k = 0;
    for (; k + 8 <= line.size(); k += 8) {
        std::uint64_t w;
        std::memcpy(&w, line.data() + k, 8);
        // A byte whose top two bits are 10 becomes 0 here; then the usual zero-byte test.
        std::uint64_t x = (w & kTop2) ^ k80;
        // 0x98 becomes 0 and is found, while 0xE0 becomes 0x40 and a space 0x80, which are not.
        // Only the presence of such a byte matters, not its place, so the machine's byte order
        // plays no part.
        if ((x - k01) & ~x & k80) return true;
    }
    for (; k < line.size(); ++k)
        if ((static_cast<std::uint8_t>(line[k]) & 0xC0) == 0x80) return true;
    return false;
}

// The places of the bytes of a line that the write could not carry over as they were.
// `lettersLost`: the target lacks the Russian letters too (Windows-1252), so that any byte
// above 0x7F may be lost.
template <class Table>
void NoteLossesBy(const Table& table, std::string_view line, std::int64_t lineNumber,
                  LossReport& losses, bool lettersLost) {
    // The quick look holds only while the letters survive: the bytes 0xC4 0xE0 pass MayLose
    // unnoticed, yet a target without Russian letters loses both.
    if (!lettersLost && !MayLose(line)) return;
    for (std::size_t k = 0; k < line.size(); ++k) {
        auto b = static_cast<std::uint8_t>(line[k]);
        if (table.lost[b])
            losses.note(table.kind[b], lineNumber, static_cast<std::int64_t>(k) + 1,
                        Cp1251CodePoint(b));
    }
}

// One character's bytes; near the buffer's end a byte at a time, so that blocks stay whole.
void PutOut(BlockFile& block, const WriteBytes& w) {
    if (block.Room() >= 4) {
        std::uint8_t* to = block.Here();
        // All four bytes are copied whatever the count, but only w.count are committed, so the
        // next character overwrites the rest. A count of 0, an omitted character, puts nothing.
        std::memcpy(to, w.bytes.data(), 4);
        block.Commit(to + w.count);
        return;
    }
    for (std::uint8_t k = 0; k < w.count; ++k) block.PutByte(w.bytes[k]);
}

void PutMulti(BlockFile& block, const std::uint8_t* p, std::size_t n, const MultiByteTable& t) {
    while (n > 0) {
        // A byte can grow to four, so a quarter of the room bounds the batch: with 10 bytes free,
        // 2 are taken and the inner loop needs no check. Below 4 free, one character goes through
        // PutOut, which carries the output past the block's end.
        const std::size_t take = std::min(n, block.Room() / 4);
        if (take == 0) {
            PutOut(block, t.out[*p++]);
            --n;
            continue;
        }
        std::uint8_t* to = block.Here();
        for (std::size_t k = 0; k < take; ++k) {
            const WriteBytes& w = t.out[p[k]];
            std::memcpy(to, w.bytes.data(), 4);
            to += w.count;
        }
        block.Commit(to);
        p += take;
        n -= take;
    }
}

void PutCopy(BlockFile& block, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        // Room() must be above zero on each pass, since a take of 0 would make no progress.
        const std::size_t take = std::min(n, block.Room());
        std::memcpy(block.Here(), p, take);
        block.Commit(block.Here() + take);
        p += take;
        n -= take;
    }
}

// Writes two bytes, or four for a surrogate pair, and returns the place after them; `to` needs
// room for four.
std::uint8_t* PutUtf16(std::uint8_t* to, char32_t cp, bool bigEndian) {
    auto unit = [&to, bigEndian](char32_t u) {
        const auto high = static_cast<std::uint8_t>(u >> 8), low = static_cast<std::uint8_t>(u & 0xFF);
        *to++ = bigEndian ? high : low;
        *to++ = bigEndian ? low : high;
    };
    if (cp < 0x10000) {
        unit(cp);
    } else {
        // For 0x1F600 the remainder is 0xF600: its upper part 0x3D gives 0xD83D and its low ten
        // bits 0x200 give 0xDE00.
        unit(0xD800 + ((cp - 0x10000) >> 10));
        unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
    return to;
}

// What omitLacking leaves out: a character the target lacks, which would have become a
// look-alike or "?" (a transliteration's E for Yo is no such loss).
bool Omitted(bool lost, LossKind kind) {
    return lost && (kind == LossKind::NoEquivalent || kind == LossKind::Replaced);
}

// Where a numbered read's prefix ends: its digits (six, or more past 999999), then " : " or
// " > ".
std::size_t PrefixLength(std::string_view line) {
    std::size_t k = 0;
    while (k < line.size() && line[k] >= '0' && line[k] <= '9') ++k;
    // "000012 : text" gives 6 + 3 = 9. The digits are not required, so a line without a prefix
    // would lose three characters; the bound keeps the later substr within a short line.
    return std::min(line.size(), k + 3);
}

}  // namespace

LineWriter::LineWriter(const WriteSettings& settings, bool numbered)
    : code_(CodeOf(settings.code)),
      rules_(settings.rules),
      numbered_(numbered),
      byteOrderMark_((settings.byteOrderMark && code_.decoding == Decoding::Utf8) ||
                     code_.decoding == Decoding::Utf16),
      crlf_(settings.lineEnds == LineEnds::Dos) {
    const bool exact = rules_ == Rules::True;
    if (code_.decoding == Decoding::Utf16) {
        way_ = Way::Utf16;
    } else if (code_.decoding == Decoding::Utf8) {
        way_ = Way::Utf8;
        multi_ = code_.writeMulti;
    } else if (code_.decoding == Decoding::Latin) {
        way_ = Way::Multi;
        multi_ = exact ? code_.trueLatinWrite : code_.writeMulti;
    } else if (exact && code_.trueWrite) {
        way_ = Way::Meaning;
        meaning_ = code_.trueWrite;
        multi_ = &meaning_->fromWindows;
        lettersOneByte_ = true;
        for (int b = 0; b < 256; ++b) {
            letters_[b] = multi_->out[b].bytes[0];
            // One ASCII byte or letter that does not give exactly one byte rules out the quick
            // path, which writes letters_ without looking at counts.
            if ((b < 0x80 || b >= 0xC0) && multi_->out[b].count != 1) lettersOneByte_ = false;
        }
    } else {
        way_ = Way::OneByte;
        oneByte_ = code_.writeTable;
    }
    if (settings.omitLacking && exact) {
        omit_ = true;
        if (multi_) {
            auto omitted = std::make_shared<MultiByteTable>(*multi_);
            for (int b = 0; b < 256; ++b)
                if (Omitted(omitted->lost[b], omitted->kind[b])) {
                    omitted->out[b] = {};
                    // Nothing stands in for the character any more, so a look-alike's loss is
                    // reported as a missing equivalent.
                    omitted->kind[b] = LossKind::NoEquivalent;
                }
            // The table stays where it is on the heap when the shared_ptr is moved, so this
            // pointer remains valid.
            multi_ = omitted.get();
            omitted_ = std::move(omitted);
        }
    }
    // With neither table, as for UTF-16, this is false, which keeps noteLosses from reaching
    // through a null multi_.
    lossy_ = oneByte_ ? oneByte_->anyLost : multi_ && multi_->anyLost;
    for (int b = 0xC0; b < 0x100; ++b)
        lettersLost_ |= oneByte_ ? oneByte_->lost[b] : multi_ && multi_->lost[b];
    // The quick path notes no losses and still holds the bytes from before any omission, so lost
    // letters must take the full one.
    if (lettersLost_) lettersOneByte_ = false;
}

LineText LineWriter::toWrite(LineText viewLine) const {
    if (numbered_)
        viewLine = {viewLine.bytes().substr(PrefixLength(viewLine.bytes())), viewLine.form()};
    return viewLine;
}

void LineWriter::noteLosses(LineText viewLine, std::int64_t number, LossReport& losses) const {
    const LineText line = toWrite(viewLine);
    if (line.wide()) {
        // UTF-8 and UTF-16 hold every character, so a wide line can lose something only in the
        // other codes.
        if (way_ != Way::Utf8 && way_ != Way::Utf16) putCharacters(nullptr, line, number, &losses);
        return;
    }
    if (!lossy_) return;
    if (oneByte_)
        NoteLossesBy(*oneByte_, line.bytes(), number, losses, lettersLost_);
    else
        NoteLossesBy(*multi_, line.bytes(), number, losses, lettersLost_);
}

void LineWriter::putStart(BlockFile& block) const {
    if (!byteOrderMark_) return;
    if (way_ == Way::Utf16 && code_.bigEndian)
        for (std::uint8_t b : {0xFE, 0xFF}) block.PutByte(b);
    else if (way_ == Way::Utf16)
        for (std::uint8_t b : {0xFF, 0xFE}) block.PutByte(b);
    else
        for (std::uint8_t b : {0xEF, 0xBB, 0xBF}) block.PutByte(b);
}

void LineWriter::putEnd(BlockFile& block) const {
    // In UTF-16 each line-end byte needs a zero byte beside it: CR LF is 00 0D 00 0A big-endian
    // and 0D 00 0A 00 little-endian.
    auto put = [&](std::uint8_t b) {
        if (way_ == Way::Utf16 && code_.bigEndian) block.PutByte(0);
        block.PutByte(b);
        if (way_ == Way::Utf16 && !code_.bigEndian) block.PutByte(0);
    };
    if (crlf_) put(0x0D);
    put(0x0A);
}

void LineWriter::putCharacters(BlockFile* block, LineText line, std::int64_t number,
                               LossReport* losses) const {
    const auto* p = reinterpret_cast<const std::uint8_t*>(line.bytes().data());
    const std::uint8_t* const end = p + line.bytes().size();
    std::int64_t column = 0;
    while (p < end) {
        ++column;
        // A wide line must be valid UTF-8, as the decoder is given no end to stop at. The column
        // counts characters, not UTF-8 bytes.
        const char32_t cp = line.wide() ? NextOfValidUtf8(p) : Cp1251CodePoint(*p++);
        // ASCII passes into every code but UTF-16.
        if (cp < 0x80 && way_ != Way::Utf16 && block && block->Room() > 0) {
            block->PutByte(static_cast<std::uint8_t>(cp));
            continue;
        }
        // ASCII comes this far too when the block is full or only losses are wanted.
        WriteBytes out{};
        bool lost = false;
        LossKind kind = LossKind::NoEquivalent;
        switch (way_) {
            case Way::Utf8:
                out = Utf8Of(cp);
                break;
            case Way::Utf16:
                out.count = static_cast<std::uint8_t>(
                    PutUtf16(out.bytes.data(), cp, code_.bigEndian) - out.bytes.data());
                break;
            case Way::Meaning:
                if (int b = meaning_->byteOf(cp); b >= 0)
                    out = {{static_cast<std::uint8_t>(b)}, 1};
                else
                    PutInstead(cp, out, lost, kind);
                break;
            case Way::Multi:
            case Way::OneByte:
                // A character that Windows-1251 has takes the same table entry as in a narrow
                // line, so both forms of a line give the same bytes and losses.
                if (int w = WindowsByteOf(cp); w >= 0) {
                    const auto wb = static_cast<std::uint8_t>(w);
                    if (oneByte_) {
                        out = {{oneByte_->bytes[wb]}, 1};
                        lost = oneByte_->lost[wb];
                        kind = oneByte_->kind[wb];
                    } else {
                        out = multi_->out[wb];
                        lost = multi_->lost[wb];
                        kind = multi_->kind[wb];
                    }
                } else if (rules_ == Rules::True) {
                    PutInstead(cp, out, lost, kind);
                } else {
                    out = {{'?'}, 1};
                    lost = true;
                }
                break;
        }
        // This must come before the note and the output, so that the report names the changed kind
        // and PutOut gets a count of 0.
        if (omit_ && Omitted(lost, kind)) {
            out = {};
            kind = LossKind::NoEquivalent;
        }
        if (lost && losses) losses->note(kind, number, column, cp);
        if (block) PutOut(*block, out);
    }
}

void LineWriter::putLine(BlockFile& block, LineText viewLine, std::int64_t number,
                         LossReport& losses) const {
    const LineText line = numbered_ ? toWrite(viewLine) : viewLine;
    // The classic rules' one-byte write first: for short lines the steps are what it costs.
    if (way_ == Way::OneByte && !line.wide()) {
        const std::string_view bytes = line.bytes();
        if (lossy_) NoteLossesBy(*oneByte_, bytes, number, losses, lettersLost_);
        // This call is given crlf_ and ends the line itself, so putEnd must not follow.
        block.PutLineTranslated(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                oneByte_->bytes.data(), crlf_);
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(line.bytes().data());
    if (line.wide()) {
        if (way_ == Way::Utf8)
            PutCopy(block, bytes, line.bytes().size());
        else
            putCharacters(&block, line, number, &losses);
        putEnd(block);
        return;
    }
    switch (way_) {
        case Way::OneByte:
            if (lossy_) NoteLossesBy(*oneByte_, line.bytes(), number, losses, lettersLost_);
            block.PutLineTranslated(bytes, line.bytes().size(), oneByte_->bytes.data(), crlf_);
            return;
        case Way::Meaning:
            // Without a byte from 0x80 to 0xBF, and with no letters lost, there is nothing to
            // note, and one table lookup gives each byte.
            if (lettersOneByte_ && !MayLose(line.bytes())) {
                block.PutLineTranslated(bytes, line.bytes().size(), letters_.data(), crlf_);
                return;
            }
            [[fallthrough]];
        case Way::Multi:
        case Way::Utf8:
            if (lossy_) NoteLossesBy(*multi_, line.bytes(), number, losses, lettersLost_);
            PutMulti(block, bytes, line.bytes().size(), *multi_);
            break;
        case Way::Utf16:
            // The tables give no UTF-16, so narrow lines are also written a character at a time
            // here.
            putCharacters(&block, line, number, &losses);
            break;
    }
    putEnd(block);
}

}  // namespace engine
