// The write: the text view's lines in the chosen code, each ended by CR LF or LF.

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codes.h"
#include "document.h"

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
void NoteLosses(const Table& table, std::string_view line, std::int64_t lineNumber,
                LossReport& losses) {
    if (!MayLose(line)) return;
    for (std::size_t k = 0; k < line.size(); ++k) {
        auto b = static_cast<std::uint8_t>(line[k]);
        if (table.lost[b])
            losses.note(table.kind[b], lineNumber, static_cast<std::int64_t>(k) + 1,
                        Cp1251CodePoint(b));
    }
}

// A line as it is written: without the numbering that a numbered read put in front.
std::string_view LineToWrite(Session& s, std::int64_t i) {
    std::string_view line = s.text.line(i);
    if (s.state.NumberLines) line.remove_prefix(std::min(line.size(), kPrefixLength));
    return line;
}

}  // namespace

WriteResult WriteDocument(Session& s, const WriteSettings& settings) {
    WriteResult result;
    result.path = settings.path;
    if (s.text.count() == 0) {
        result.status = WriteStatus::NothingToWrite;
        return result;
    }
    const CodeInfo& code = CodeOf(settings.code);
    const MultiByteTable* multi =
        settings.exact && code.exactWrite ? code.exactWrite : code.writeMulti;
    const LossyTable* oneByte = multi ? nullptr : code.writeTable;
    const bool lossy = multi ? multi->anyLost : oneByte->anyLost;
    const std::int64_t lines = s.text.count();
    if (settings.keepTargetOnLoss && lossy) {
        // Decided before anything is opened: a target such as standard output cannot take back
        // bytes it was given.
        for (std::int64_t i = 0; i < lines; ++i) {
            std::string_view line = LineToWrite(s, i);
            if (oneByte)
                NoteLosses(*oneByte, line, i + 1, result.losses);
            else
                NoteLosses(*multi, line, i + 1, result.losses);
        }
        if (!result.losses.empty()) {
            result.status = WriteStatus::NotWrittenForLoss;
            return result;
        }
    }
    errno = 0;
    std::unique_ptr<OutputFile> output = s.block.files().createForWriting(settings.path);
    if (!output) {
        result.status = WriteStatus::CannotOpen;
        result.reason = std::strerror(errno != 0 ? errno : EACCES);
        return result;
    }
    BlockFile& block = s.block;
    block.startWriting(*output);

    RestoreOnError restore(s);
    s.window.setGaugeMax(lines);
    s.window.setGaugeProgress(0);
    s.window.setGaugeVisible(true);
    ShowView(s, kGauge);
    s.window.setBusyCursor(true);

    if (settings.byteOrderMark && code.decoding == Decoding::Utf8)
        for (std::uint8_t b : {0xEF, 0xBB, 0xBF}) block.PutByte(b);
    const bool crlf = settings.lineEnds == LineEnds::Dos;
    for (std::int64_t i = 0; i < lines; ++i) {
        std::string_view line = LineToWrite(s, i);
        s.window.setGaugeProgress(s.window.gaugeProgress() + 1);
        if (oneByte) {
            if (lossy) NoteLosses(*oneByte, line, i + 1, result.losses);
            block.PutTranslated(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(),
                                oneByte->bytes.data());
        } else {
            if (lossy) NoteLosses(*multi, line, i + 1, result.losses);
            for (char c : line) {
                const WriteBytes& out = multi->out[static_cast<std::uint8_t>(c)];
                for (std::uint8_t k = 0; k < out.count; ++k) block.PutByte(out.bytes[k]);
            }
        }
        if (crlf) block.PutByte(0x0D);
        block.PutByte(0x0A);
    }

    block.Flush();
    result.bytes = output->size();
    output->commit();
    output.reset();
    block.stopWriting();
    s.state.TextChanged = false;
    s.window.setBusyCursor(false);
    s.window.setGaugeVisible(false);
    ShowView(s, kTextView);
    return result;
}

}  // namespace engine
