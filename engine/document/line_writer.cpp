#include "line_writer.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

constexpr std::size_t kPrefixLength = 9;  // "000001 : " of a numbered read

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
        if ((x - k01) & ~x & k80) return true;
    }
    for (; k < line.size(); ++k)
        if ((static_cast<std::uint8_t>(line[k]) & 0xC0) == 0x80) return true;
    return false;
}

// The places of the bytes of a line that the write could not carry over as they were.
template <class Table>
void NoteLossesBy(const Table& table, std::string_view line, std::int64_t lineNumber,
                  LossReport& losses) {
    if (!MayLose(line)) return;
    for (std::size_t k = 0; k < line.size(); ++k) {
        auto b = static_cast<std::uint8_t>(line[k]);
        if (table.lost[b])
            losses.note(table.kind[b], lineNumber, static_cast<std::int64_t>(k) + 1,
                        Cp1251CodePoint(b));
    }
}

}  // namespace

LineWriter::LineWriter(const WriteSettings& settings, bool numbered)
    : code_(CodeOf(settings.code)),
      multi_(settings.exact && code_.exactWrite ? code_.exactWrite : code_.writeMulti),
      oneByte_(multi_ ? nullptr : code_.writeTable),
      lossy_(multi_ ? multi_->anyLost : oneByte_->anyLost),
      numbered_(numbered),
      byteOrderMark_(settings.byteOrderMark && code_.decoding == Decoding::Utf8),
      crlf_(settings.lineEnds == LineEnds::Dos) {}

std::string_view LineWriter::toWrite(std::string_view viewLine) const {
    if (numbered_) viewLine.remove_prefix(std::min(viewLine.size(), kPrefixLength));
    return viewLine;
}

void LineWriter::noteLosses(std::string_view viewLine, std::int64_t number,
                            LossReport& losses) const {
    if (!lossy_) return;
    if (oneByte_)
        NoteLossesBy(*oneByte_, toWrite(viewLine), number, losses);
    else
        NoteLossesBy(*multi_, toWrite(viewLine), number, losses);
}

void LineWriter::putStart(BlockFile& block) const {
    if (byteOrderMark_)
        for (std::uint8_t b : {0xEF, 0xBB, 0xBF}) block.PutByte(b);
}

void LineWriter::putLine(BlockFile& block, std::string_view viewLine, std::int64_t number,
                         LossReport& losses) const {
    std::string_view line = toWrite(viewLine);
    if (oneByte_) {
        if (lossy_) NoteLossesBy(*oneByte_, line, number, losses);
        block.PutLineTranslated(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(),
                                oneByte_->bytes.data(), crlf_);
        return;
    } else {
        if (lossy_) NoteLossesBy(*multi_, line, number, losses);
        for (char c : line) {
            const WriteBytes& out = multi_->out[static_cast<std::uint8_t>(c)];
            for (std::uint8_t k = 0; k < out.count; ++k) block.PutByte(out.bytes[k]);
        }
    }
    if (crlf_) block.PutByte(0x0D);
    block.PutByte(0x0A);
}

}  // namespace engine
