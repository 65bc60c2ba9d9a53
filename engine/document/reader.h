#pragma once
// The working state of one read, shared by the files of its steps: read_document.cpp (set-up,
// the choice of loop, the end), classic_loops.cpp, true_loops.cpp, letter_loop.cpp.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codes.h"
#include "document.h"
#include "hex_rows.h"
#include "line_buffer.h"
#include "line_scans.h"
#include "mapped_file.h"
#include "read_ahead.h"
#include "read_input.h"
#include "true_tables.h"
#include "utf_decoders.h"

namespace engine::reading {

constexpr std::size_t kSplitLength = 250;  // a line longer than this is emitted at once
constexpr std::size_t kMaxCurrentLine = kSplitLength + 1 + 127;  // a BESM-6 run may overshoot
constexpr std::size_t kClearColumns = 72;
constexpr std::size_t kHeaderTextsLimit = 500;  // bytes of header lines kept for the result

// The working state of one read and the steps that use it.
class Reader {
  public:
    Reader(BlockFile& block, const ReadSettings& settings, ReadSinks& sinks, CountedInput& input,
           std::int64_t size)
        : sinks_(sinks),
          text_(sinks.lines),
          hexView_(sinks.hex),
          block_(block),
          hex_(sinks.hex.rows()),
          settings_(settings),
          code_(&CodeOf(settings.lineCodes.size() > 1 ? settings.lineCodes.front().code
                                                           : settings.code)),
          input_(input),
          size_(size),
          mail_(settings.unpacking == Unpacking::Mail) {}

    ReadResult run();

  private:
    void setUp();
    DumpSettings dumpSettings() const;
    std::uint8_t nextByte(bool qp);
    // Whether a byte is there to take; skips blocks that unpacking left empty.
    bool moreBytes() {
        while (block_.BufferCount == 0) {
            if (block_.RawCount == 0) return false;
            block_.FillBuffer();
        }
        return true;
    }
    bool generalLoop();
    bool decodingLoop();
    // Kept out of line: inlined into the read's large frame, the byte loop's pointers would live
    // in memory instead of registers.
    template <bool Besm, bool Lossy>
    [[gnu::noinline]] bool fastLoopFor();
    bool fastLoop();
    bool letterLoop();
    class LetterSink;

    // The true rules: lines of any length and character, the text told by its content.
    bool trueGeneralLoop();
    template <bool Undefined>
    void trueScanBlock(const std::uint8_t* buf, std::size_t n);
    bool trueBytesLoop();
    bool trueUtf8Loop();
    bool trueUtf8Byte(std::uint8_t b);
    std::size_t trueUtf8Run(const std::uint8_t* start, std::size_t n);
    void trueAppendWindows(std::uint8_t w) {
        if (!lineWide_) {
            trueLine_.push(static_cast<char>(w));
        } else {
            const WriteBytes& u = detail::kUtf8Write.out[w];
            trueLine_.append(reinterpret_cast<const char*>(u.bytes.data()), u.count);
        }
    }
    void trueAppendCharacter(char32_t cp) {
        if (!lineWide_) {
            const int w = WindowsByteOf(cp);
            if (w >= 0) {
                trueLine_.push(static_cast<char>(w));
                return;
            }
            trueWiden();
        }
        const WriteBytes u = Utf8Of(cp);
        trueLine_.append(reinterpret_cast<const char*>(u.bytes.data()), u.count);
    }
    void trueWiden();
    // The column the next character of the line takes, from 1; counted only while the loss
    // report still keeps places, since a UTF-8 line is counted through.
    std::int64_t column() const {
        if (result_.losses.placesFull()) return 0;
        return LineCharacters(trueLine_.view(), lineWide_) + 1;
    }
    // One U+FFFD for a maximal subpart, told by its bytes (IllFormedBytes).
    void trueIllFormed(char32_t bytes) {
        lineFrom_ = -1;  // the line holds a U+FFFD the file has not
        result_.losses.note(LossKind::IllFormed, LinesAdded + 1, column(), bytes);
        trueAppendCharacter(0xFFFD);
    }
    void trueLineEnd() {
        ++LineEnds;
        lineBegins();
        trueEmitLine();
        crPending_ = false;  // the CRs before the LF ended the line
    }
    void trueEmitLine();
    // The text test of the true rules, on the first characters: too many control characters
    // (NULs and the like) make the file not a text, whatever its line ends.
    void trueCount(std::int64_t characters, std::int64_t controls) {
        if (verdict_) return;
        charactersSeen_ += characters;
        controlsSeen_ += controls;
        if (charactersSeen_ >= static_cast<std::int64_t>(kDetectBytes)) trueDecide();
    }
    void trueDecide();
    // A block the true rules' block loops are done with: counted, dumped, told; the next one in.
    void takeBlock(const std::uint8_t* buf, std::size_t n,
                   const std::array<std::int64_t, 256>& counts) {
        for (std::size_t b = 0; b < 256; ++b) st_.ByteCounts[b] += counts[b];
        hex_.DumpBytes(buf, n);
        BytesRead += static_cast<std::int64_t>(n);
        sinks_.progress.reached(BytesRead);
        block_.FillBuffer();
    }
    // The block's byte counts; once the text test has decided and no statistics are wanted,
    // only the few the read still looks at (E and e, Windows' free 0x98), found by memchr.
    void countBlock(const std::uint8_t* buf, std::size_t n, std::array<std::int64_t, 256>& counts) {
        counts.fill(0);
        if ((settings_.statistics && !ahead_.running()) || !verdict_) {
            CountBytes(buf, n, counts);
            return;
        }
        for (std::uint8_t b : {std::uint8_t{'E'}, std::uint8_t{'e'}, std::uint8_t{0x98}})
            counts[b] = std::memchr(buf, b, n) != nullptr;
    }
    // Every mail header key holds an E: a line none of whose blocks holds E or e (ASCII in every
    // code here) needs no closer look. A line can span any number of blocks.
    void noteLettersE(const std::array<std::int64_t, 256>& counts) {
        blockHasE_ = counts['E'] + counts['e'] > 0;
        lineMayHaveE_ = lineMayHaveE_ || blockHasE_;
    }
    bool blockHasE_ = true;
    bool lineMayHaveE_ = true;

    template <bool Besm, bool Places>
    std::size_t scanBlock(const std::uint8_t* buf, std::size_t from, std::size_t n, bool& stopped);
    std::size_t scanPlainBlock(const std::uint8_t* buf, std::size_t from, std::size_t n,
                               bool& stopped);
    // The block index from which a byte is past the text limit; it moves at every LF.
    std::size_t limitIndex() const {
        return static_cast<std::size_t>(std::max<std::int64_t>(textLimit_ - BytesRead, 0));
    }
    // The line as it is, in the common case inline: for short lines the call is what it costs.
    void EmitLine() {
        if (plainLines_ && !checkHeaders_) {
            ++LinesAdded;
            if (static_cast<std::int64_t>(lineLength_) > st_.MaxLineLength)
                st_.MaxLineLength = static_cast<std::int64_t>(lineLength_);
            emitText(std::string_view(line_, lineLength_));
            lineLength_ = 0;
            return;
        }
        EmitLineFully();
    }
    // A line as it is: kept as its place in the file when it is the file's own bytes.
    void emitText(std::string_view line) {
        if (lineFrom_ >= 0 && lineFrom_ + static_cast<std::int64_t>(line.size()) <= fileSize_)
            text_.appendFileLine({line}, {fileBytes_ + lineFrom_, line.size()});
        else
            text_.append(line);
    }
    void EmitLineFully();
    // A line that names a mail header key: counted, and kept for the result while few.
    void noteHeaderLine(std::string_view line) {
        ++result_.headerLines;
        if (headerBytes_ >= kHeaderTextsLimit) return;
        result_.headerTexts.emplace_back(line);
        headerBytes_ += line.size() + 1;
    }
    std::size_t headerBytes_ = 0;
    void stopAsNotText();
    void finish();
    void append(std::uint8_t c) { line_[lineLength_++] = static_cast<char>(c); }
    void noteLoss(LossKind kind, char32_t character) {
        result_.losses.note(kind, LinesAdded + 1, static_cast<std::int64_t>(lineLength_) + 1,
                            character);
    }
    void appendLost(LossKind kind, char32_t character) {
        noteLoss(kind, character);
        append('?');
    }
    void splitIfLong() {
        if (lineLength_ > kSplitLength) EmitLine();
    }
    void noteLineEnd() {
        ++LineEnds;
        lineBegins();
        textLimit_ = std::max<std::int64_t>(1000, 200 * LineEnds);
        noteIfCertainlyText();
    }
    // What the test weighs never exceeds the bytes taken, nor they the size.
    void noteIfCertainlyText() {
        if (size_ >= 0 && textLimit_ >= size_) certainlyText();
    }
    // The text test: fewer than one LF per 200 bytes once past the first 1000 bytes. A read that
    // decodes characters counts characters, so that two-byte letters weigh as one.
    bool looksLikeText(std::int64_t taken) const { return taken <= textLimit_; }

    ReadSinks& sinks_;
    TextLines& text_;
    HexDump& hexView_;
    // What the read finds besides the lines, and whether it told that the lines are final.
    struct Found {
        std::int64_t MaxLineLength = 0;
        std::array<std::int64_t, 256> ByteCounts{};
        bool CertainlyText = false;
    } st_;
    void certainlyText() {
        if (st_.CertainlyText) return;
        st_.CertainlyText = true;
        sinks_.progress.certainlyText();
    }
    BlockFile& block_;
    HexRows& hex_;
    const ReadSettings& settings_;
    // The code being read in: the settings' code, or the run's of a read by lines.
    const CodeInfo* code_;
    CountedInput& input_;
    const std::int64_t size_;  // -1: a stream, whose size is known only at its end
    const bool mail_;          // the views hold the letter reader's lines, not the file's

    char line_[kMaxCurrentLine + 1];
    std::size_t lineLength_ = 0;
    int PendingByte = -1;
    std::int64_t BytesRead = 0;
    std::int64_t LineEnds = 0;
    std::int64_t LinesAdded = 0;
    std::int64_t textLimit_ = 1000;
    bool checkHeaders_ = true;  // false: the fast loop knows the line holds no E or e
    // Neither numbered nor cut at the cleared columns: what EmitLine's short way takes.
    const bool plainLines_ = !settings_.numerate && !settings_.clearColumns;
    std::string emitted_;
    ReadResult result_;
    // Where the line being made starts in the mapped file, while its bytes are still the file's
    // own (a table that keeps every byte, no CR dropped inside it); -1 otherwise. The fast loop
    // of a view that keeps such lines as places (fileBytes_ set) follows it.
    std::int64_t lineFrom_ = -1;
    const char* fileBytes_ = nullptr;
    // The statistics' counts of a big mapped file by the true rules, counted beside the read.
    ReadAhead ahead_;
    // The file's mapping the views were given; a page of it found missing means the file shrank.
    std::shared_ptr<const MappedFile> map_;
    std::int64_t fileSize_ = 0;
    bool crPending_ = false;  // the block ended in CR: the next byte says whether it ended a line
    // The form in which a line is the file's own bytes: Windows for a table that keeps them,
    // UTF-8 for a UTF-8 read in that form.
    LineForm fileForm_ = LineForm::Windows;
    // The read's table keeps every byte (the Windows code): lines are runs of the block's bytes.
    const bool plainTable_ = [this] {
        const std::uint8_t* table = code_->readTable->bytes.data();
        for (std::size_t b = 0; b < 256; ++b)
            if (table[b] != b) return false;
        return code_->decoding == Decoding::Bytes;
    }();

    const bool true_ = settings_.rules == Rules::True;
    const TrueReadTable* trueRead_ = true_ ? code_->trueRead : nullptr;
    // A read by lines: each run of lines in its own code, taken up where its first line begins.
    const std::vector<CodeRun>& runs_ = settings_.lineCodes;
    const bool mixed_ = !mail_ && runs_.size() > 1;
    std::size_t nextRun_ = 1;
    void lineBegins() {
        if (!mixed_ || nextRun_ >= runs_.size() || runs_[nextRun_].firstLine != LineEnds + 1) return;
        code_ = &CodeOf(runs_[nextRun_++].code);
        trueRead_ = true_ ? code_->trueRead : nullptr;
        // A byte-order mark counts only at the start of the file.
        atStart_ = false;
        multi_.atStart = false;
    }
    // UTF-8 and UTF-16 by the classic rules, a byte at a time: the decoder and what it needs.
    struct MultiByte {
        Utf8Decoder utf8;
        Utf16Decoder utf16{false};
        bool isUtf16 = false;
        std::int64_t units = 0;  // characters and ill-formed bytes: what the text test weighs
        bool atStart = true;     // a byte-order mark is looked for here
        // The last four bytes fed, the latest lowest: a sequence found ill-formed only later
        // names its bytes from here.
        std::uint32_t recent = 0;
    } multi_;
    void decodeByte(std::uint8_t b);
    void finishDecoding();
    // The read's tables with CR dropped (no byte of UTF-8, -2 for the Windows form), so that
    // the byte loops need no test of their own for it.
    static constexpr std::int16_t kDropped = -2;
    std::array<std::int16_t, 256> windowsOf_ = [this] {
        std::array<std::int16_t, 256> t{};
        if (trueRead_) t = trueRead_->windows;
        t['\r'] = kDropped;
        return t;
    }();
    std::array<std::uint32_t, 256> utf8Packed_ = [this] {
        std::array<std::uint32_t, 256> t{};
        if (trueRead_)
            for (std::size_t b = 0; b < 256; ++b) std::memcpy(&t[b], trueRead_->utf8[b].bytes.data(), 4);
        return t;
    }();
    std::array<std::uint8_t, 256> utf8Length_ = [this] {
        std::array<std::uint8_t, 256> t{};
        if (trueRead_)
            for (std::size_t b = 0; b < 256; ++b) t[b] = trueRead_->utf8[b].count;
        t['\r'] = 0;
        return t;
    }();
    // The true rules' one-byte table keeps every byte it does not widen or drop (the Windows
    // code): outside a block with a byte to widen, a line is its bytes less the CRs.
    const bool bytesKept_ = [this] {
        if (!trueRead_ || code_->decoding != Decoding::Bytes) return false;
        for (std::size_t b = 0; b < 256; ++b)
            if (windowsOf_[b] != static_cast<std::int16_t>(b) && b != '\r' &&
                !trueRead_->undefined[b])
                return false;
        return true;
    }();
    // The code leaves no byte free but Windows-1251's 0x98, which the block's counts look for
    // (Windows-1252 leaves five: its blocks are all looked at).
    const bool onlyFree98_ = [this] {
        if (!trueRead_) return true;
        for (std::size_t b = 0; b < 256; ++b)
            if (trueRead_->undefined[b] && b != 0x98) return false;
        return true;
    }();
    // Not const: a UTF-8 read whose lines are kept in the file makes them in UTF-8, the file's form.
    bool preferUtf8_ = settings_.preferredForm == LineForm::Utf8;
    LineBuffer trueLine_;
    LineBuffer widened_;
    bool lineWide_ = preferUtf8_;

    std::int64_t charactersSeen_ = 0, controlsSeen_ = 0;
    bool verdict_ = false;  // the text test has decided
    bool binary_ = false;   // and found the file no text
    Utf8Decoder utf8_;
    std::uint32_t utf8Recent_ = 0;  // the last bytes fed to utf8_, to name those it gives up
    bool atStart_ = true;
};

}  // namespace engine::reading
