// The read: the whole input file, byte by byte through the block buffer, converted from the
// chosen code into lines of the text view, rows of the hex view and the statistics report.

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "big_pages.h"
#include "codes.h"
#include "cp1251.h"
#include "detect_code.h"
#include "document.h"
#include "hex_rows.h"
#include "io_error.h"
#include "letter_reader.h"
#include "letter_text.h"
#include "mapped_file.h"
#include "true_tables.h"
#include "utf8_counts.h"
#include "utf_decoders.h"

namespace engine {
namespace {

constexpr std::size_t kSplitLength = 250;  // a line longer than this is emitted at once
constexpr std::size_t kMaxCurrentLine = kSplitLength + 1 + 127;  // a BESM-6 run may overshoot
constexpr std::size_t kClearColumns = 72;
constexpr std::size_t kHeaderNoticeLimit = 500;

// The last n bytes that went into `recent` (shifted in one by one), as an ill-formed piece is
// told.
char32_t LastBytes(std::uint32_t recent, int n) {
    std::uint8_t bytes[3] = {};
    n = std::min(n, 3);
    for (int k = 0; k < n; ++k) bytes[k] = static_cast<std::uint8_t>(recent >> (8 * (n - 1 - k)));
    return IllFormedBytes(bytes, static_cast<std::size_t>(n));
}

// Four interleaved tables, so that runs of one byte value do not wait on each other.
void CountBytes(const std::uint8_t* bytes, std::size_t n, std::array<std::int64_t, 256>& counts) {
    std::uint32_t partial[4][256] = {};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        ++partial[0][bytes[i]];
        ++partial[1][bytes[i + 1]];
        ++partial[2][bytes[i + 2]];
        ++partial[3][bytes[i + 3]];
    }
    for (; i < n; ++i) ++partial[0][bytes[i]];
    for (std::size_t b = 0; b < 256; ++b)
        counts[b] += partial[0][b] + partial[1][b] + partial[2][b] + partial[3][b];
}

// Smaller files are read and counted as they come: a thread costs more than it saves.
constexpr std::size_t kReadAheadBytes = std::size_t{4} << 20;

// A big mapped file read by the true rules with its statistics: a thread copies the file ahead
// of the read, a stretch at a time by the mapping's own descriptor (pread: the mapping's page
// faults would cost more), into a ring of stretches the read takes its blocks from, and counts
// each stretch's bytes once it has handed it over. The read then neither waits for the kernel's
// copy (a quarter of its time) nor counts (a tenth). It is told at its end how many bytes it
// went through; when that is not all it took (it stopped early), those are counted again.
class ReadAhead {
  public:
    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() { stop(); }

    // From byte `from` of the file on; `name` for the error of a failed read. False when no
    // thread could be had: the read then reads and counts as it goes.
    bool start(std::shared_ptr<const MappedFile> map, std::size_t from, std::string name) {
        map_ = std::move(map);
        from_ = from;
        name_ = std::move(name);
        ring_ = BigArray<std::uint8_t>(kSlots * kStretch);
        try {
            thread_ = std::thread([this] { fill(); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }
    bool running() const { return thread_.joinable(); }

    // Up to n of the next bytes into `into`; fewer only at the file's end. Throws IoError as a
    // read of the file would.
    std::size_t take(std::uint8_t* into, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            Slot& slot = slots_[taking_];
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return slot.full; });
            }
            const std::size_t k = std::min(n - got, slot.size - slot.used);
            std::memcpy(into + got, ring_.get() + taking_ * kStretch + slot.used, k);
            slot.used += k;
            got += k;
            if (slot.used < slot.size) continue;
            if (slot.last) {
                if (slot.error != 0) ThrowIoError("Cannot read", name_, slot.error);
                break;  // the end, for this call and every later one
            }
            {
                std::lock_guard lock(mutex_);
                slot.full = false;
            }
            freed_.notify_one();
            taking_ = (taking_ + 1) % kSlots;
        }
        return got;
    }

    // The byte counts of the file's first `through` bytes.
    std::array<std::int64_t, 256> counts(std::int64_t through) {
        stop();
        const auto n = static_cast<std::size_t>(std::max<std::int64_t>(through, 0));
        std::array<std::int64_t, 256> counts{};
        if (n == from_ + counted_) {
            counts = counts_;
            count(0, from_, counts);  // the bytes looked at before the thread started
        } else {
            count(0, n, counts);
        }
        return counts;
    }

  private:
    static constexpr std::size_t kSlots = 4;
    // A stretch that stays in the cache between the copy, the read's copy and the count.
    static constexpr std::size_t kStretch = std::size_t{256} << 10;
    struct Slot {
        std::size_t size = 0;  // bytes in it
        std::size_t used = 0;  // taken by the read
        bool full = false;     // handed over, not yet taken whole
        bool last = false;     // the file ends in it (or its read failed: error)
        int error = 0;
    };

    void fill() {
        std::size_t at = from_;
        for (std::size_t k = 0;; k = (k + 1) % kSlots) {
            Slot& slot = slots_[k];
            {
                std::unique_lock lock(mutex_);
                freed_.wait(lock, [&] { return !slot.full || stop_; });
                if (stop_) return;
            }
            std::uint8_t* const stretch = ring_.get() + k * kStretch;
            int error = 0;
            const std::size_t got = map_->copyOut(at, stretch, kStretch, &error);
            {
                std::lock_guard lock(mutex_);
                slot.size = got;
                slot.used = 0;
                slot.last = got < kStretch;
                slot.error = error;
                slot.full = true;
            }
            ready_.notify_one();
            // Counted after it is handed over: the read need not wait for the count. The slot
            // is not filled again before the read has taken it and this thread comes round.
            CountBytes(stretch, got, counts_);
            counted_ += got;
            at += got;
            if (got < kStretch) return;
        }
    }
    void stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        freed_.notify_one();
        thread_.join();
    }
    // Counts [from, to) of the file into `counts`, a stretch at a time.
    void count(std::size_t from, std::size_t to, std::array<std::int64_t, 256>& counts) const {
        std::vector<std::uint8_t> stretch(std::min(kStretch, to - from));
        while (from < to) {
            const std::size_t got =
                map_->copyOut(from, stretch.data(), std::min(kStretch, to - from));
            if (got == 0) break;
            CountBytes(stretch.data(), got, counts);
            from += got;
        }
    }

    std::shared_ptr<const MappedFile> map_;
    std::size_t from_ = 0;
    std::string name_;
    BigArray<std::uint8_t> ring_;
    Slot slots_[kSlots];
    std::size_t taking_ = 0;  // the read's slot
    std::mutex mutex_;
    std::condition_variable ready_, freed_;
    bool stop_ = false;
    std::thread thread_;
    // Written by the thread, read after the join.
    std::array<std::int64_t, 256> counts_{};
    std::size_t counted_ = 0;
};

// "CHARSET", "CONTENT-T", "MIME-VERS" or "UUENCODE" anywhere, with a-z taken as capitals.
bool IsHeaderLine(std::string_view line) {
    // An empty line of the true rules may have no storage yet, and memchr must not see null.
    if (line.empty()) return false;
    // Every key holds an E: most lines of Russian text have none and need no closer look.
    if (!std::memchr(line.data(), 'E', line.size()) && !std::memchr(line.data(), 'e', line.size()))
        return false;
    static constexpr std::string_view keys[] = {"CHARSET", "CONTENT-T", "MIME-VERS", "UUENCODE"};
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; };
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = upper(line[i]);
        if (c != 'C' && c != 'M' && c != 'U') continue;
        for (auto key : keys) {
            if (key[0] != c || line.size() - i < key.size()) continue;
            std::size_t j = 1;
            while (j < key.size() && upper(line[i + j]) == key[j]) ++j;
            if (j == key.size()) return true;
        }
    }
    return false;
}

// The first CR or LF from p on, or end. SSE2, which every x86-64 has.
inline const std::uint8_t* NextLineByte(const std::uint8_t* p, const std::uint8_t* end) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        if (hits) return p + __builtin_ctz(hits);
    }
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}

// The file as the read sees it. Its first bytes can be looked at before the read starts (a
// stream cannot be asked twice), and the bytes taken from it are counted, since a stream has
// no size in advance.
class CountedInput : public InputFile {
  public:
    explicit CountedInput(InputFile& in) : in_(in) {}

    // Reads up to n (at most 4) bytes ahead; returns how many there were.
    std::size_t peek(std::size_t n) {
        headSize_ = in_.readBlock(head_, std::min<std::size_t>(n, sizeof head_));
        atEnd_ = reachedEnd_ = headSize_ < n;
        return headSize_;
    }
    const std::uint8_t* head() const { return head_; }

    std::size_t readBlock(std::uint8_t* into, std::size_t max) override {
        std::size_t got = std::min(max, headSize_ - headPos_);
        std::memcpy(into, head_ + headPos_, got);
        headPos_ += got;
        if (got < max && !atEnd_)
            got +=
                ahead_ ? ahead_->take(into + got, max - got) : in_.readBlock(into + got, max - got);
        reachedEnd_ = reachedEnd_ || got < max;
        taken_ += static_cast<std::int64_t>(got);
        return got;
    }
    // The rest of the file comes from `ahead`, started where the file's own reads stand.
    void readFrom(ReadAhead* ahead) { ahead_ = ahead; }
    std::size_t filePosition() const { return headSize_; }
    std::int64_t size() override { return in_.size(); }
    std::shared_ptr<const MappedFile> map() override { return in_.map(); }
    std::int64_t taken() const { return taken_; }
    // Whether the file gave fewer bytes than asked: its end was reached.
    bool reachedEnd() const { return reachedEnd_; }

  private:
    InputFile& in_;
    ReadAhead* ahead_ = nullptr;
    std::uint8_t head_[4] = {};
    std::size_t headSize_ = 0, headPos_ = 0;
    bool atEnd_ = false;
    bool reachedEnd_ = false;
    std::int64_t taken_ = 0;
};

// The characters of a line: its bytes, less those that continue a UTF-8 character.
std::int64_t LineCharacters(std::string_view line, bool utf8) {
    return static_cast<std::int64_t>(utf8 ? CountUtf8(line).characters : line.size());
}

// The line being made by the true rules: it grows with the line, and room is asked for before
// bytes are put, without the zeroing a string's resize would do.
class LineBuffer {
  public:
    char* room(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        return data_.get() + size_;
    }
    void used(std::size_t n) { size_ += n; }
    void push(char c) { *room(1) = c, ++size_; }
    void append(const char* p, std::size_t n) {
        // An empty line's piece may come with no storage at all, and memcpy must not see it.
        if (n == 0) return;
        std::memcpy(room(n), p, n);
        size_ += n;
    }
    std::string_view view() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    char* data() { return data_.get(); }

  private:
    void grow(std::size_t n) {
        const std::size_t capacity = std::max({capacity_ * 2, size_ + n, std::size_t{4096}});
        auto fresh = std::make_unique<char[]>(capacity);
        if (size_ > 0) std::memcpy(fresh.get(), data_.get(), size_);
        data_ = std::move(fresh);
        capacity_ = capacity;
    }
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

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
    TextView& text_;
    HexView& hexView_;
    // What the read finds besides the lines, and whether it told that the lines are final.
    struct Found {
        std::string HeaderNotice;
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

// How the hex view shows the characters: the classic rules keep a Windows-1251 byte for each;
// the true rules work them out of the bytes when a row is shown.
DumpSettings Reader::dumpSettings() const {
    DumpSettings d;
    if (!true_) return d;
    d.rules = Rules::True;
    // A letter's rows are its lines in UTF-8.
    d.chars = mail_ ? DumpChars::Utf8 : DumpChars::Windows1251;
    d.knownSize = settings_.unpacking == Unpacking::None ? size_ : -1;
    if (mail_) return d;
    switch (code_->decoding) {
        case Decoding::Bytes:
            d.chars = DumpChars::OneByte;
            d.high = code_->unicode;
            break;
        case Decoding::Utf8:
            d.chars = DumpChars::Utf8;
            break;
        case Decoding::Utf16:
            d.chars = DumpChars::Utf16;
            break;
        case Decoding::Latin:
        case Decoding::Besm6:
            break;
    }
    return d;
}

void Reader::setUp() {
    // A letter is taken in whole, then read: the progress runs over the file twice.
    sinks_.progress.started(size_, std::max<std::int64_t>(size_, 0) * (mail_ ? 2 : 1));
    text_.clear();
    hexView_.clear();

    block_.startReading(input_, settings_.unpacking);
    // The hex view of a letter dumps the Windows-1251 bytes of its lines. Without unpacking the
    // dump is the file itself, shown from its mapping rather than copied.
    if (mail_) {
        hex_.StartDump(kLosslessTableOf<Identity>.bytes, nullptr, dumpSettings());
    } else {
        std::shared_ptr<const MappedFile> map =
            settings_.unpacking == Unpacking::None ? input_.map() : nullptr;
        map_ = map;
        hex_.StartDump(code_->readTable->bytes, map, dumpSettings());
        if (true_ && settings_.statistics && map && map->size() >= kReadAheadBytes &&
            ahead_.start(map, input_.filePosition(), settings_.path))
            input_.readFrom(&ahead_);
        // A classic read by a table that keeps every byte gives lines that are the file's own
        // bytes; a view that can keeps them where they are rather than a copy of 100 MB. Any
        // other one-byte code's classic read gives the file's bytes through its table, which
        // such a view applies when a line is looked at.
        // By the true rules the same holds where a one-byte code keeps each byte it does not
        // widen (the Windows code), and for UTF-8 made in its own form. A read by lines goes a
        // byte at a time, which does not follow them.
        const bool fileLines =
            true_ ? bytesKept_ || code_->decoding == Decoding::Utf8
                  : code_->decoding == Decoding::Bytes;
        const std::uint8_t* seenThrough =
            true_ || plainTable_ ? nullptr : code_->readTable->bytes.data();
        if (map && fileLines && settings_.fastPath && !mixed_ &&
            text_.holdFile(map, seenThrough)) {
            fileBytes_ = reinterpret_cast<const char*>(map->data());
            fileSize_ = static_cast<std::int64_t>(map->size());
            lineFrom_ = 0;
            if (true_ && code_->decoding == Decoding::Utf8) {
                fileForm_ = LineForm::Utf8;
                preferUtf8_ = lineWide_ = true;
            }
        }
    }
    // The true rules work out a character column from the bytes; only the transliteration's
    // look-ahead and BESM-6's blanks need theirs kept.
    if (!mail_ && (code_->decoding == Decoding::Latin || (!true_ && (code_->multiByte() || mixed_))))
        hex_.useExplicitChars();
    if (!true_) noteIfCertainlyText();
}

void Reader::EmitLineFully() {
    ++LinesAdded;
    std::size_t length = lineLength_;
    if (settings_.clearColumns) {
        length = std::min(length, kClearColumns);
        while (length > 0 && static_cast<std::uint8_t>(line_[length - 1]) <= 0x20) --length;
    }
    std::string_view line(line_, length);
    if (static_cast<std::int64_t>(length) > st_.MaxLineLength)
        st_.MaxLineLength = static_cast<std::int64_t>(length);

    bool header = !mail_ && checkHeaders_ && IsHeaderLine(line);
    std::int64_t index = 0;
    if (header) {
        ++result_.headerLines;
        index = text_.count();
        if (st_.HeaderNotice.empty())
            st_.HeaderNotice = "В файле есть полезная для перекодировки информация :"_w;
        if (st_.HeaderNotice.size() < kHeaderNoticeLimit) {
            st_.HeaderNotice += '\r';
            st_.HeaderNotice.append(line);
        }
    }
    if (settings_.numerate) {
        emitted_.clear();
        char prefix[10];
        auto number = static_cast<unsigned>(LinesAdded % 1000000);
        for (int k = 5; k >= 0; --k, number /= 10) prefix[k] = static_cast<char>('0' + number % 10);
        std::memcpy(prefix + 6, length > kSplitLength ? " > " : " : ", 3);
        emitted_.append(prefix, 9);
        emitted_.append(line);
        text_.append(emitted_);
    } else if (length == lineLength_) {
        emitText(line);
    } else {
        text_.append(line);
    }
    if (header) text_.markSelected(index);
    lineLength_ = 0;
}

void Reader::stopAsNotText() {
    // What was lost on the way went with the views.
    result_.losses = {};
    lineLength_ = 0;
    text_.clear();
    hexView_.clear();
}

// The next byte of the input, after unpacking, counted and dumped.
std::uint8_t Reader::nextByte(bool qp) {
    ++BytesRead;
    std::uint8_t b;
    if (PendingByte >= 0) {
        // A byte the transliteration looked ahead at, before "=XX" was taken: an escape that
        // begins there is decoded now.
        b = block_.TextByte(static_cast<std::uint8_t>(PendingByte), qp);
        PendingByte = -1;
    } else {
        b = block_.NextTextByte(qp);
    }
    ++st_.ByteCounts[b];
    hex_.DumpByte(b);
    return b;
}

bool Reader::generalLoop() {
    const bool qp = settings_.unpacking == Unpacking::QuotedPrintable;
    // A file that gave nothing at all has no byte to hand out, not even the buffer's old one.
    block_.FillBuffer();
    if (block_.RawCount == 0) return false;
    do {
        std::uint8_t b = nextByte(qp);
        // A read by lines has runs of UTF-8 among the one-byte codes: their bytes go through
        // the decoder, line ends too, so that a sequence cut by one is told.
        if (mixed_ && code_->decoding == Decoding::Utf8) {
            decodeByte(b);
            if (!looksLikeText(BytesRead)) {
                stopAsNotText();
                return true;
            }
            continue;
        }
        if (b == 0x0D) continue;
        if (b == 0x0A) {
            noteLineEnd();
            EmitLine();
            sinks_.progress.reached(BytesRead);
            continue;
        }
        switch (code_->decoding) {
            case Decoding::Latin: {
                int next = block_.BufferCount > 0 ? block_.NextByte() : -1;
                LatinResult r = LatinToWin(b, next);
                b = r.byte;
                if (!r.nextConsumed && next >= 0) PendingByte = next;
                break;
            }
            case Decoding::Besm6: {
                BesmResult r = BesmToWin(b);
                for (int k = 0; k < r.extraBlanks; ++k) append(' ');
                b = r.byte;
                break;
            }
            case Decoding::Bytes:
            case Decoding::Utf8:
            case Decoding::Utf16:
                if (code_->readTable->lost[b])
                    noteLoss(code_->readTable->kind[b], code_->readTable->meaning[b]);
                b = code_->readTable->bytes[b];
                break;
        }
        hex_.SetDumpChar(b);
        append(b);
        splitIfLong();
        if (!looksLikeText(BytesRead)) {
            stopAsNotText();
            return true;
        }
    } while (block_.BufferCount > 0 || PendingByte >= 0);
    if (mixed_) finishDecoding();
    return false;
}

// UTF-8 and UTF-16: bytes are decoded into characters, each of which becomes its Windows-1251
// byte, or "?" when that code lacks it. In the hex view a character stands at its first byte;
// the bytes that continue it show ".", and ill-formed bytes "?".
bool Reader::decodingLoop() {
    const bool qp = settings_.unpacking == Unpacking::QuotedPrintable;
    multi_.isUtf16 = code_->decoding == Decoding::Utf16;

    block_.FillBuffer();
    if (multi_.isUtf16) {
        // The mark decides the order; without one the file is not UTF-16 to us.
        std::uint8_t first = 0, second = 0;
        if (moreBytes()) {
            first = nextByte(qp);
            hex_.SetDumpChar('.');
        }
        if (moreBytes()) {
            second = nextByte(qp);
            hex_.SetDumpChar('.');
        }
        bool le = first == 0xFF && second == 0xFE;
        bool be = first == 0xFE && second == 0xFF;
        if (!le && !be) {
            result_.status = ReadStatus::NoByteOrderMark;
            lineLength_ = 0;
            text_.clear();
            hexView_.clear();
            return true;
        }
        multi_.utf16 = Utf16Decoder(be);
        multi_.atStart = false;
    }

    while (moreBytes()) {
        decodeByte(nextByte(qp));
        if (!looksLikeText(multi_.units)) {
            stopAsNotText();
            return true;
        }
    }
    finishDecoding();
    return false;
}

void Reader::decodeByte(std::uint8_t b) {
    MultiByte& m = multi_;
    auto recentByte = [&m](std::size_t back) {
        return static_cast<char32_t>((m.recent >> (8 * back)) & 0xFF);
    };
    hex_.SetDumpChar('.');
    m.recent = (m.recent << 8) | b;
    DecodeStep step = m.isUtf16 ? m.utf16.feed(b) : m.utf8.feed(b);
    // By these rules each ill-formed byte is a "?" of its own, also those of a longer piece
    // that this byte ends.
    const int abandoned = step.abandoned + (step.kind == DecodeStep::Bad ? step.length - 1 : 0);
    for (int k = 0; k < abandoned; ++k) {
        const auto back = static_cast<std::size_t>(step.skipped + abandoned - k);
        hex_.SetDumpCharBack(back, '?');
        appendLost(LossKind::IllFormed, recentByte(back));
        ++m.units;
        splitIfLong();
    }
    if (step.kind == DecodeStep::Pending) return;
    ++m.units;
    if (step.kind == DecodeStep::Bad) {
        hex_.SetDumpChar('?');
        appendLost(LossKind::IllFormed, b);
    } else if (m.atStart && step.cp == 0xFEFF) {
        // The UTF-8 byte-order mark is skipped.
    } else if (step.cp == 0x0D) {
        hex_.SetDumpCharBack(step.length - 1u, 0x0D);
    } else if (step.cp == 0x0A) {
        hex_.SetDumpCharBack(step.length - 1u, 0x0A);
        m.atStart = false;
        noteLineEnd();
        EmitLine();
        sinks_.progress.reached(BytesRead);
        return;
    } else {
        int w = step.cp < 0x10000 ? detail::Cp1251ByteOf(step.cp) : -1;
        if (w < 0) {
            hex_.SetDumpCharBack(step.length - 1u, '?');
            appendLost(LossKind::NoEquivalent, step.cp);
        } else {
            hex_.SetDumpCharBack(step.length - 1u, static_cast<std::uint8_t>(w));
            append(static_cast<std::uint8_t>(w));
        }
    }
    m.atStart = false;
    splitIfLong();
}

// A sequence the input ends in the middle of.
void Reader::finishDecoding() {
    const std::uint32_t recent = multi_.recent;
    int cut = multi_.isUtf16 ? multi_.utf16.finish() : multi_.utf8.finish();
    for (int k = cut; k > 0; --k) {
        hex_.SetDumpCharBack(static_cast<std::size_t>(k - 1), '?');
        appendLost(LossKind::IllFormed, static_cast<char32_t>((recent >> (8 * (k - 1))) & 0xFF));
        splitIfLong();
    }
}

// Takes the block's bytes from `from` on into lines: CR is dropped, LF ends a line, a line
// longer than the split length is emitted at once, and the first byte other than CR and LF
// past the text limit is taken and stops the read (`stopped`). Returns where it ended. One pass
// with the line and its length in registers: for short lines the per-line steps are the cost.
template <bool Besm, bool Places>
std::size_t Reader::scanBlock(const std::uint8_t* buf, std::size_t from, std::size_t n,
                              bool& stopped) {
    const std::uint8_t* convert = code_->readTable->bytes.data();
    std::size_t stopAt = limitIndex();
    char* line = line_;
    std::size_t length = lineLength_;
    std::size_t lastLineEnd = 0;  // after the block's last LF
    std::size_t j = from;
    // Whether lines are followed in the file; from where the next one starts if so.
    const bool inFile = fileBytes_ != nullptr;
    auto nextFrom = [&](std::size_t k) { return inFile ? BytesRead + static_cast<std::int64_t>(k) : -1; };
    if (crPending_ && j < n) {
        crPending_ = false;
        if (buf[j] != 0x0A && buf[j] != 0x0D) lineFrom_ = -1;
    }
    for (; j < n; ++j) {
        const std::uint8_t b = buf[j];
        if (b == 0x0A) {
            lineLength_ = length;
            noteLineEnd();
            EmitLine();
            lineFrom_ = nextFrom(j + 1);
            length = 0;
            lastLineEnd = j + 1;
            stopAt = limitIndex();
            // Places are looked for to the end of the line that filled them; the rest of the
            // block goes the plain way.
            if (Places && result_.losses.placesFull()) {
                ++j;
                break;
            }
            continue;
        }
        if (b == 0x0D) {
            // A CR that ends the line leaves it the file's bytes; one inside it does not.
            if (inFile) {
                if (j + 1 == n)
                    crPending_ = true;
                else if (buf[j + 1] != 0x0A && buf[j + 1] != 0x0D)
                    lineFrom_ = -1;
            }
            continue;
        }
        if constexpr (Besm) {
            if (b >= 0x80)
                for (int k = 0; k < (b & 0x7F); ++k) line[length++] = ' ';
        }
        if constexpr (Places) {
            // Only the places: the counts come from the byte counts when the read ends.
            const LossyTable& t = *code_->readTable;
            if (t.lost[b])
                result_.losses.notePlace(t.kind[b], LinesAdded + 1,
                                         static_cast<std::int64_t>(length) + 1, t.meaning[b]);
        }
        line[length++] = static_cast<char>(convert[b]);
        if (length > kSplitLength) {
            lineLength_ = length;
            EmitLine();
            lineFrom_ = nextFrom(j + 1);
            length = 0;
        }
        if (j >= stopAt) {
            stopped = true;
            ++j;
            break;
        }
    }
    lineLength_ = length;
    if (lastLineEnd > 0) sinks_.progress.reached(BytesRead + static_cast<std::int64_t>(lastLineEnd));
    return j;
}

// scanBlock's steps for a table that keeps every byte, a line at a time: SSE2 finds the next CR
// or LF and the bytes before it are taken whole. Whatever is not a plain line (a CR that ends
// no line, a line reaching the split length or the text limit) sends the rest of the block the
// byte-by-byte way.
std::size_t Reader::scanPlainBlock(const std::uint8_t* buf, std::size_t from, std::size_t n,
                                   bool& stopped) {
    std::size_t j = from;
    if (crPending_ && j < n) {
        crPending_ = false;
        if (buf[j] != 0x0A && buf[j] != 0x0D) lineFrom_ = -1;
    }
    std::size_t lastLineEnd = 0;
    while (j < n) {
        const std::size_t end = static_cast<std::size_t>(NextLineByte(buf + j, buf + n) - buf);
        const std::size_t length = end - j;
        if (lineLength_ + length > kSplitLength || (length > 0 && end - 1 >= limitIndex())) break;
        std::size_t after;  // past the line end
        if (end == n) {
            after = n;  // the line goes on in the next block
        } else if (buf[end] == 0x0A) {
            after = end + 1;
        } else if (end + 1 < n && buf[end + 1] == 0x0A) {
            after = end + 2;
        } else {
            break;  // a CR that may not end the line
        }
        std::memcpy(line_ + lineLength_, buf + j, length);
        lineLength_ += length;
        j = after;
        if (after == n && (end == n || buf[n - 1] != 0x0A)) break;
        noteLineEnd();
        EmitLine();
        lineFrom_ = fileBytes_ ? BytesRead + static_cast<std::int64_t>(after) : -1;
        lastLineEnd = after;
    }
    if (lastLineEnd > 0) sinks_.progress.reached(BytesRead + static_cast<std::int64_t>(lastLineEnd));
    return j < n ? scanBlock<false, false>(buf, j, n, stopped) : j;
}

// The same steps as generalLoop for the codes whose conversion is a byte table and without
// any unpacking, taken a block at a time straight from the buffer, with the byte counts made
// for the block in one pass.
template <bool Besm, bool Lossy>
bool Reader::fastLoopFor() {
    // The block's byte counts come first: they say whether the block holds a byte the table
    // loses, and only then, until the first places are known, is each byte looked at for it.
    // They also say whether it holds a byte that reads as E or e, which every mail header key
    // has: a line without one needs no closer look (a line spans at most two blocks).
    std::array<std::int64_t, 256> blockCounts;
    std::vector<std::uint8_t> eBytes;
    for (std::size_t b = 0; b < 256; ++b)
        if (code_->readTable->bytes[b] == 'E' || code_->readTable->bytes[b] == 'e')
            eBytes.push_back(static_cast<std::uint8_t>(b));
    bool eBefore = false;
    block_.FillBuffer();
    while (block_.BufferCount > 0) {
        const std::uint8_t* buf = block_.BlockBuffer + 1;
        const std::size_t n = static_cast<std::size_t>(block_.BufferCount);
        blockCounts.fill(0);
        CountBytes(buf, n, blockCounts);
        bool places = false;
        if constexpr (Lossy) {
            for (std::size_t b = 0x80; b < 256 && !places; ++b)
                places = blockCounts[b] > 0 && code_->readTable->lost[b];
            places = places && !result_.losses.placesFull();
        }
        bool eHere = false;
        for (std::uint8_t b : eBytes) eHere = eHere || blockCounts[b] > 0;
        checkHeaders_ = eHere || eBefore;
        eBefore = eHere;
        bool stopped = false;
        // The Windows code keeps every byte: its lines are taken a run at a time.
        auto rest = [&](std::size_t from) {
            return !Besm && plainTable_ ? scanPlainBlock(buf, from, n, stopped)
                                        : scanBlock<Besm, false>(buf, from, n, stopped);
        };
        std::size_t i = places ? scanBlock<Besm, true>(buf, 0, n, stopped) : rest(0);
        if (places && !stopped && i < n) i = rest(i);
        checkHeaders_ = true;
        if (i == n) {
            for (std::size_t b = 0; b < 256; ++b) st_.ByteCounts[b] += blockCounts[b];
        } else {
            CountBytes(buf, i, st_.ByteCounts);  // stopped inside the block
        }
        hex_.DumpBytes(buf, i);
        BytesRead += static_cast<std::int64_t>(i);
        if (stopped) {
            stopAsNotText();
            return true;
        }
        block_.FillBuffer();
    }
    return false;
}

bool Reader::fastLoop() {
    const bool lossy = code_->readTable->anyLost;
    if (code_->decoding == Decoding::Besm6) return fastLoopFor<true, false>();
    bool stopped = lossy ? fastLoopFor<false, true>() : fastLoopFor<false, false>();
    // Every byte counted went through the table (CR and LF are never lost), so the byte counts
    // give the losses of each kind.
    if (lossy && !stopped) {
        const LossyTable& t = *code_->readTable;
        for (std::size_t b = 0; b < 256; ++b) {
            if (!t.lost[b] || st_.ByteCounts[b] == 0) continue;
            result_.losses.counts[static_cast<std::size_t>(t.kind[b])] += st_.ByteCounts[b];
            result_.losses.noteCharacter(t.kind[b], t.meaning[b]);
        }
    }
    return stopped;
}

// Takes the letter reader's lines into the views, split as long lines are, with CR LF after
// each in the hex view.
class Reader::LetterSink : public LetterLines {
  public:
    explicit LetterSink(Reader& r) : r_(r) {}
    void add(std::string_view utf8, std::span<const LostCharacter> utf8Lost) override {
        if (r_.true_) {
            addWhole(utf8, utf8Lost);
            return;
        }
        LetterLineToWindows(utf8, utf8Lost, windows_, windowsLost_);
        const std::string_view line = windows_;
        const std::span<const LostCharacter> lost = windowsLost_;
        auto nextLost = lost.begin();
        for (std::size_t i = 0; i < line.size();) {
            // Split before more bytes, so that a line of exactly the split length stays whole.
            if (r_.lineLength_ > kSplitLength) r_.EmitLine();
            const std::size_t take = std::min(line.size() - i, kSplitLength + 1 - r_.lineLength_);
            for (; nextLost != lost.end() && nextLost->offset < i + take; ++nextLost)
                r_.result_.losses.note(
                    nextLost->kind, r_.LinesAdded + 1,
                    static_cast<std::int64_t>(r_.lineLength_ + (nextLost->offset - i)) + 1,
                    nextLost->character);
            std::memcpy(r_.line_ + r_.lineLength_, line.data() + i, take);
            r_.lineLength_ += take;
            i += take;
        }
        r_.hex_.DumpBytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
        static constexpr std::uint8_t kLineEnd[] = {0x0D, 0x0A};
        r_.hex_.DumpBytes(kLineEnd, 2);
        r_.EmitLine();
    }
    void progress(std::int64_t fileOffset) override {
        r_.sinks_.progress.reached(std::max<std::int64_t>(r_.size_, 0) + fileOffset);
    }
    void relabelled(std::string_view label, Code read) override {
        Relabelled& r = r_.result_.relabelled;
        if (r.parts++ > 0) return;
        for (char c : label.substr(0, 40)) r.label += c > ' ' && c < 0x7F ? c : '?';
        r.code = read;
        r.line = r_.LinesAdded + 1;
    }

  private:
    // The true rules: the line as it is, of any length and character; its hex rows show its
    // UTF-8.
    void addWhole(std::string_view utf8, std::span<const LostCharacter> lost) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
        const auto* const start = p;
        const std::uint8_t* const end = p + utf8.size();
        auto nextLost = lost.begin();
        while (p < end) {
            for (; nextLost != lost.end() && nextLost->offset <= static_cast<std::size_t>(p - start); ++nextLost)
                r_.result_.losses.note(nextLost->kind, r_.LinesAdded + 1, r_.column(),
                                       nextLost->character);
            r_.trueAppendCharacter(NextOfValidUtf8(p));
        }
        r_.hex_.DumpBytes(start, utf8.size());
        static constexpr std::uint8_t kLineEnd[] = {0x0D, 0x0A};
        r_.hex_.DumpBytes(kLineEnd, 2);
        r_.trueEmitLine();
    }

    Reader& r_;
    // The line in Windows-1251, kept for the next line's bytes.
    std::string windows_;
    std::vector<LostCharacter> windowsLost_;
};

// A letter's header ends with an empty line. Its fields may be long (thousands of addresses, a
// subject of many encoded words), so while every line is one a header holds, only an endless
// stream is cut; a head with a line of another kind is given up after far fewer bytes.
constexpr std::size_t kLetterFieldsLimit = std::size_t{64} << 20;
constexpr std::size_t kLetterHeadLimit = std::size_t{1} << 20;

enum class LetterStart { Maybe, Yes, No };

// A header's line after the first: a field ("Name: value") or the continuation of one.
bool HeaderLine(std::string_view line) {
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) return true;
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    for (std::size_t i = 0; i < colon; ++i)
        if (static_cast<std::uint8_t>(line[i]) < ' ' || line[i] == 0x7F) return false;
    return true;
}

// Whether the file's first bytes can start a letter: a header field's name (no control byte or
// blank before its colon) or an mbox's "From " line, and an empty line that ends the header
// within the limits above. A file that cannot is taken no further: the letter reader gets the
// file whole, and an endless stream such as /dev/zero would be held until memory ran out.
// Looked at as the bytes come, each line once.
class LetterHead {
  public:
    LetterStart look(std::string_view head) {
        if (!head.starts_with("From "))
            for (; name_ < head.size() && head[name_] != ':'; ++name_)
                if (static_cast<std::uint8_t>(head[name_]) <= ' ' || head[name_] == 0x7F)
                    return LetterStart::No;
        for (std::size_t nl; (nl = head.find('\n', next_)) != std::string_view::npos;
             next_ = nl + 1) {
            std::string_view line = head.substr(next_, nl - next_);
            if (line.ends_with('\r')) line.remove_suffix(1);
            if (next_ > 0 && line.empty()) return LetterStart::Yes;
            if (next_ > 0 && !HeaderLine(line)) otherLine_ = true;
        }
        const std::size_t limit = otherLine_ ? kLetterHeadLimit : kLetterFieldsLimit;
        return head.size() > limit ? LetterStart::No : LetterStart::Maybe;
    }

  private:
    std::size_t name_ = 0;    // how far the first field's name is looked at
    std::size_t next_ = 0;    // where the first line not yet looked at begins
    bool otherLine_ = false;  // a line that is no field and no continuation of one
};

// The whole file is taken first (the statistics count its bytes, line ends and longest line
// as a plain read would), then the letter reader makes the lines.
bool Reader::letterLoop() {
    std::string file;
    if (size_ > 0) file.reserve(static_cast<std::size_t>(size_));
    std::int64_t longest = 0, length = 0;
    LetterStart start = LetterStart::Maybe;
    LetterHead head;
    for (block_.FillBuffer(); block_.BufferCount > 0; block_.FillBuffer()) {
        const std::uint8_t* buf = block_.BlockBuffer + 1;
        const auto n = static_cast<std::size_t>(block_.BufferCount);
        CountBytes(buf, n, st_.ByteCounts);
        for (std::size_t i = 0; i < n; ++i) {
            if (buf[i] == 0x0A) {
                ++LineEnds;
                longest = std::max(longest, length);
                length = 0;
            } else if (buf[i] != 0x0D && ++length > static_cast<std::int64_t>(kSplitLength) &&
                       !true_) {
                longest = std::max(longest, length);
                length = 0;
            }
        }
        file.append(reinterpret_cast<const char*>(buf), n);
        BytesRead += static_cast<std::int64_t>(n);
        sinks_.progress.reached(BytesRead);
        if (start == LetterStart::Maybe) start = head.look(file);
        if (start == LetterStart::No) break;
    }
    longest = std::max(longest, length);

    LetterSink sink(*this);
    const LetterSettings letterSettings{settings_.code, settings_.trustCharset};
    if (start == LetterStart::No || !sinks_.letters ||
        !sinks_.letters->read(std::move(file), letterSettings, sink)) {
        result_.status = ReadStatus::NotMail;
        lineLength_ = 0;
        text_.clear();
        hexView_.clear();
        hex_.StartDump(kLosslessTableOf<Identity>.bytes);  // not even a row begun stays
        st_.MaxLineLength = longest;
        return true;
    }
    st_.MaxLineLength = longest;
    return false;
}

// ---- The true rules ----

void Reader::trueWiden() {
    widened_.clear();
    const std::string_view line = trueLine_.view();
    char* to = widened_.room(line.size() * 3);
    for (char c : line) {
        const WriteBytes& u = detail::kUtf8Write.out[static_cast<std::uint8_t>(c)];
        std::memcpy(to, u.bytes.data(), 4);
        to += u.count;
    }
    widened_.used(static_cast<std::size_t>(to - widened_.data()));
    std::swap(trueLine_, widened_);
    lineWide_ = true;
}

void Reader::trueEmitLine() {
    if (!binary_) {
        ++LinesAdded;
        std::string_view line = trueLine_.view();
        // The characters are counted for the report's longest line and the cleared columns only;
        // a line of no more bytes than the longest line's characters cannot be longer.
        const bool counted =
            settings_.clearColumns ||
            (settings_.statistics && static_cast<std::int64_t>(line.size()) > st_.MaxLineLength);
        std::int64_t characters = counted ? LineCharacters(line, lineWide_) : 0;
        if (settings_.clearColumns && characters > 0) {
            // The first 72 characters, less the blanks and controls they end in.
            std::size_t cut = line.size();
            if (characters > static_cast<std::int64_t>(kClearColumns)) {
                if (!lineWide_) {
                    cut = kClearColumns;
                } else {
                    std::size_t k = 0, seen = 0;
                    for (; k < line.size(); ++k) {
                        if ((static_cast<std::uint8_t>(line[k]) & 0xC0) == 0x80) continue;
                        if (seen++ == kClearColumns) break;
                    }
                    cut = k;
                }
                characters = static_cast<std::int64_t>(kClearColumns);
            }
            while (cut > 0 && static_cast<std::uint8_t>(line[cut - 1]) <= 0x20) {
                --cut;
                --characters;
            }
            line = line.substr(0, cut);
        }
        st_.MaxLineLength = std::max(st_.MaxLineLength, characters);
        const bool header = !mail_ && lineMayHaveE_ && IsHeaderLine(line);
        const std::int64_t index = text_.count();
        if (header) {
            ++result_.headerLines;
            if (st_.HeaderNotice.empty())
                st_.HeaderNotice = "В файле есть полезная для перекодировки информация :"_w;
            if (st_.HeaderNotice.size() < kHeaderNoticeLimit) {
                st_.HeaderNotice += '\r';
                st_.HeaderNotice.append(line);
            }
        }
        const LineForm form = lineWide_ ? LineForm::Utf8 : LineForm::Windows;
        if (settings_.numerate) {
            // Six digits, more once the lines need them.
            std::string number = std::to_string(LinesAdded);
            emitted_.assign(number.size() < 6 ? 6 - number.size() : 0, '0');
            emitted_ += number;
            emitted_ += " : ";
            emitted_.append(line);
            text_.appendLine({emitted_, form});
        } else if (lineFrom_ >= 0 && form == fileForm_ && line.size() == trueLine_.size() &&
                   lineFrom_ + static_cast<std::int64_t>(line.size()) <= fileSize_) {
            text_.appendFileLine({line, form}, {fileBytes_ + lineFrom_, line.size()});
        } else {
            text_.appendLine({line, form});
        }
        if (header) text_.markSelected(index);
    }
    trueLine_.clear();
    lineWide_ = preferUtf8_;
    lineMayHaveE_ = blockHasE_;
}

void Reader::trueDecide() {
    verdict_ = true;
    if (!TooManyControls(controlsSeen_, charactersSeen_)) {
        certainlyText();
        return;
    }
    binary_ = true;
    // What was lost on the way went with the lines; the hex view goes on to the end.
    result_.losses = {};
    trueLine_.clear();
    text_.clear();
}

template <bool Undefined>
void Reader::trueScanBlock(const std::uint8_t* buf, std::size_t n) {
    const TrueReadTable& t = *trueRead_;
    std::size_t j = 0;
    if (crPending_ && n > 0 && buf[0] != '\n') lineFrom_ = -1;
    crPending_ = false;
    while (j < n) {
        const auto* lf = static_cast<const std::uint8_t*>(std::memchr(buf + j, '\n', n - j));
        const std::size_t end = lf ? static_cast<std::size_t>(lf - buf) : n;
        // Where the line's CRs start, when they all end it (as a line end's do): the bytes before
        // are the line's as they are, for a table that keeps each byte. A CR inside the line is
        // dropped from it and so also makes a line kept in the file other than the file's bytes.
        std::size_t plainEnd = 0;
        bool crInside = false;
        if (bytesKept_ || (fileBytes_ && lineFrom_ >= 0)) {
            const auto* cr = static_cast<const std::uint8_t*>(std::memchr(buf + j, '\r', end - j));
            plainEnd = cr ? static_cast<std::size_t>(cr - buf) : end;
            std::size_t c = plainEnd;
            while (c < end && buf[c] == '\r') ++c;
            crInside = c < end;
            if (crInside)
                lineFrom_ = -1;
            else if (cr && !lf)
                crPending_ = true;
        }
        std::size_t k = j;
        if (!Undefined && bytesKept_ && !crInside && !lineWide_) {
            // One copy for the whole line: no byte of it changes.
            if (plainEnd > j) {
                std::memcpy(trueLine_.room(plainEnd - j), buf + j, plainEnd - j);
                trueLine_.used(plainEnd - j);
            }
            k = end;
        } else if (!lineWide_) {
            char* to = trueLine_.room(end - j);
            char* const first = to;
            for (; k < end; ++k) {
                const std::uint8_t b = buf[k];
                const std::int16_t w = windowsOf_[b];
                if (w < 0) {
                    if (w == kDropped) continue;
                    break;  // told by the wide loop below
                }
                if constexpr (Undefined)
                    if (t.undefined[b])
                        result_.losses.note(LossKind::Undefined, LinesAdded + 1,
                                            static_cast<std::int64_t>(trueLine_.size()) +
                                                (to - first) + 1,
                                            t.character[b]);
                *to++ = static_cast<char>(w);
            }
            trueLine_.used(static_cast<std::size_t>(to - first));
            if (k < end) trueWiden();
        }
        if (k < end) {
            char* to = trueLine_.room((end - k) * 4);
            char* const first = to;
            for (; k < end; ++k) {
                const std::uint8_t b = buf[k];
                if constexpr (Undefined)
                    if (t.undefined[b])
                        result_.losses.note(LossKind::Undefined, LinesAdded + 1,
                                            column() + LineCharacters({first, static_cast<std::size_t>(to - first)}, true),
                                            t.character[b]);
                std::memcpy(to, &utf8Packed_[b], 4);
                to += utf8Length_[b];
            }
            trueLine_.used(static_cast<std::size_t>(to - first));
        }
        if (!lf) break;
        trueLineEnd();
        j = end + 1;
        if (fileBytes_) lineFrom_ = BytesRead + static_cast<std::int64_t>(j);
    }
}

// The length of the well-formed UTF-8 sequence that starts at p with a byte from 0x80 up; 0 when
// it is ill-formed or cut short by `end`.
inline std::size_t WellFormedLength(const std::uint8_t* p, const std::uint8_t* end) {
    const std::uint8_t b = p[0];
    auto follows = [&](std::size_t k, std::uint8_t low = 0x80, std::uint8_t high = 0xBF) {
        return end - p > static_cast<std::ptrdiff_t>(k) && p[k] >= low && p[k] <= high;
    };
    if (b >= 0xC2 && b <= 0xDF) return follows(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const std::uint8_t low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const std::uint8_t low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

// How many of the 16 bytes at p, which start a character, are well-formed ASCII and two-byte
// characters up to the first LF or CR: 16 when all are, else the length of the prefix before
// the LF or CR when that prefix is, else 0. SSE2, which every x86-64 has; Russian text is
// almost all such characters.
inline std::size_t PlainUtf8Prefix(const std::uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto mask = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    const unsigned ends = mask(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    const unsigned high = mask(v);
    const unsigned leads = mask(_mm_and_si128(
        _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xC2))), v),
        _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(0xDF))), v)));
    const unsigned continuing =
        mask(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))),
                            _mm_set1_epi8(static_cast<char>(0x80))));
    const unsigned limit = ends ? static_cast<unsigned>(__builtin_ctz(ends)) : 16;
    const unsigned within = (1u << limit) - 1;
    // Every byte above 0x7F is a lead of two bytes or the one after it; no lead is cut.
    const bool plain = ((high & ~(leads | continuing)) & within) == 0 &&
                       (continuing & within) == ((leads << 1) & within) &&
                       ((leads >> limit) & 1u) == 0 && (limit == 0 || ((leads >> (limit - 1)) & 1u) == 0);
    return plain ? limit : 0;
}

// Eight bytes of ASCII with no LF and no CR.
inline bool PlainAscii(const std::uint8_t* p) {
    constexpr std::uint64_t k01 = 0x0101010101010101ull, k80 = 0x8080808080808080ull;
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    auto hasZero = [](std::uint64_t x) { return ((x - k01) & ~x & k80) != 0; };
    return (w & k80) == 0 && !hasZero(w ^ (k01 * '\n')) && !hasZero(w ^ (k01 * '\r'));
}

// Control bytes of a block of a one-byte code or of UTF-8, for the text test.
std::int64_t StrayControls(const std::array<std::int64_t, 256>& counts) {
    std::int64_t n = 0;
    for (int b = 0; b < 0x20; ++b)
        if (IsStrayControl(static_cast<char32_t>(b))) n += counts[static_cast<std::size_t>(b)];
    return n;
}

bool Reader::trueBytesLoop() {
    std::array<std::int64_t, 256> blockCounts;
    block_.FillBuffer();
    while (block_.BufferCount > 0) {
        const std::uint8_t* buf = block_.BlockBuffer + 1;
        const auto n = static_cast<std::size_t>(block_.BufferCount);
        countBlock(buf, n, blockCounts);
        trueCount(static_cast<std::int64_t>(n), StrayControls(blockCounts));
        noteLettersE(blockCounts);
        if (!binary_) {
            if (trueRead_->anyUndefined && (blockCounts[0x98] > 0 || !onlyFree98_))
                trueScanBlock<true>(buf, n);
            else
                trueScanBlock<false>(buf, n);
        }
        takeBlock(buf, n, blockCounts);
    }
    return binary_;
}

// One byte of UTF-8 by the true rules: every scalar value kept, one U+FFFD for each maximal
// subpart of an ill-formed sequence. True when it ended a line.
bool Reader::trueUtf8Byte(std::uint8_t b) {
    const DecodeStep step = utf8_.feed(b);
    if (step.abandoned > 0) trueIllFormed(LastBytes(utf8Recent_, step.abandoned));
    utf8Recent_ = (utf8Recent_ << 8) | b;
    switch (step.kind) {
        case DecodeStep::Pending:
            return false;
        case DecodeStep::Bad:
            trueIllFormed(b);
            break;
        case DecodeStep::Char:
            if (step.cp == '\n') {
                trueLineEnd();
                atStart_ = false;
                return true;
            }
            if (step.cp == '\r') {
                crPending_ = true;
                break;
            }
            if (atStart_ && step.cp == 0xFEFF) {
                lineFrom_ = -1;  // the mark is no part of the first line
                break;
            }
            // A CR before a character is dropped from inside the line.
            if (crPending_) lineFrom_ = -1;
            trueAppendCharacter(step.cp);
            break;
    }
    atStart_ = false;
    return false;
}

// Well-formed UTF-8 up to the next LF, CR or ill-formed byte, into the line: in the Windows form
// while its characters fit, then in UTF-8 as it is. Returns the bytes taken.
std::size_t Reader::trueUtf8Run(const std::uint8_t* const start, std::size_t n) {
    const std::uint8_t* q = start;
    const std::uint8_t* const end = start + n;
    if (!lineWide_) {
        char* const first = trueLine_.room(n);
        char* to = first;
        while (q < end) {
            const std::uint8_t b = *q;
            if (b < 0x80) {
                if (b == '\n' || b == '\r') break;
                *to++ = static_cast<char>(b);
                ++q;
                while (end - q >= 8 && PlainAscii(q)) {
                    std::memcpy(to, q, 8);
                    to += 8;
                    q += 8;
                }
                continue;
            }
            // Two bytes: the Cyrillic letters and most signs.
            if (b >= 0xC2 && b <= 0xD3 && end - q >= 2 && (q[1] & 0xC0) == 0x80) {
                const char32_t cp = (char32_t{b & 0x1Fu} << 6) | (q[1] & 0x3Fu);
                const int w = detail::kWindowsBytes.low[cp];
                if (w < 0) break;
                *to++ = static_cast<char>(w);
                q += 2;
                continue;
            }
            const std::size_t length = WellFormedLength(q, end);
            if (length == 0) break;
            const std::uint8_t* next = q;
            const int w = WindowsByteOf(NextOfValidUtf8(next));
            if (w < 0) break;
            *to++ = static_cast<char>(w);
            q += length;
        }
        const auto made = static_cast<std::size_t>(to - first);
        trueLine_.used(made);
        if (q == end || *q < 0x80 || WellFormedLength(q, end) == 0)
            return static_cast<std::size_t>(q - start);
        trueWiden();
    }
    // As it is: only checked. Russian text is mostly two-byte letters between ASCII.
    const std::uint8_t* const from = q;
    while (q < end) {
        if (end - q >= 16) {
            const std::size_t plain = PlainUtf8Prefix(q);
            q += plain;
            if (plain == 16) continue;
            if (plain > 0 && (*q == '\n' || *q == '\r')) break;
        }
        const std::uint8_t b = *q;
        if (b < 0x80) {
            if (b == '\n' || b == '\r') break;
            ++q;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            if (end - q < 2 || (q[1] & 0xC0) != 0x80) break;
            q += 2;
            continue;
        }
        const std::size_t length = WellFormedLength(q, end);
        if (length == 0) break;
        q += length;
    }
    trueLine_.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(q - from));
    return static_cast<std::size_t>(q - start);
}

bool Reader::trueUtf8Loop() {
    std::array<std::int64_t, 256> blockCounts;
    block_.FillBuffer();
    while (block_.BufferCount > 0) {
        const std::uint8_t* buf = block_.BlockBuffer + 1;
        const auto n = static_cast<std::size_t>(block_.BufferCount);
        countBlock(buf, n, blockCounts);
        if (!verdict_) {
            std::int64_t continuing = 0;
            for (std::size_t b = 0x80; b < 0xC0; ++b) continuing += blockCounts[b];
            trueCount(static_cast<std::int64_t>(n) - continuing, StrayControls(blockCounts));
        }
        noteLettersE(blockCounts);
        if (!binary_) {
            std::size_t j = 0;
            while (j < n) {
                // Well-formed text goes in a run at a time; the decoder takes what is left: a
                // line end, a CR, an ill-formed byte, a sequence the block cuts.
                if (utf8_.idle() && !atStart_) {
                    const std::size_t run = trueUtf8Run(buf + j, n - j);
                    if (run > 0 && crPending_) lineFrom_ = -1;
                    j += run;
                    if (j >= n) break;
                }
                const bool ended = trueUtf8Byte(buf[j]);
                ++j;
                if (ended && fileBytes_) lineFrom_ = BytesRead + static_cast<std::int64_t>(j);
            }
        }
        takeBlock(buf, n, blockCounts);
    }
    if (const int cut = utf8_.finish(); cut > 0) trueIllFormed(LastBytes(utf8Recent_, cut));
    return binary_;
}

// Every code and every unpacking, a byte at a time.
bool Reader::trueGeneralLoop() {
    const bool qp = settings_.unpacking == Unpacking::QuotedPrintable;
    block_.FillBuffer();
    if (block_.RawCount == 0) return false;
    Utf16Decoder utf16(false);
    std::uint32_t utf16Recent = 0;  // the last bytes fed to utf16, to name those it gives up
    if (code_->decoding == Decoding::Utf16) {
        // The byte-order mark says the order; without one there is nothing to read.
        std::uint8_t first = nextByte(qp), second = 0;
        if (moreBytes()) second = nextByte(qp);
        const bool le = first == 0xFF && second == 0xFE;
        const bool be = first == 0xFE && second == 0xFF;
        if (!le && !be) {
            result_.status = ReadStatus::NoByteOrderMark;
            trueLine_.clear();
            text_.clear();
            hexView_.clear();
            return true;
        }
        utf16 = Utf16Decoder(be);
    }
    auto character = [this](char32_t cp) {
        trueCount(1, IsStrayControl(cp) ? 1 : 0);
        if (cp == '\n')
            trueLineEnd();
        else if (cp != '\r')
            trueAppendCharacter(cp);
    };
    while (moreBytes() || PendingByte >= 0) {
        std::uint8_t b = nextByte(qp);
        if (binary_) continue;
        switch (code_->decoding) {
            case Decoding::Bytes:
                if (trueRead_->undefined[b])
                    result_.losses.note(LossKind::Undefined, LinesAdded + 1, column(),
                                        trueRead_->character[b]);
                character(trueRead_->character[b]);
                break;
            case Decoding::Latin:
            case Decoding::Besm6: {
                trueCount(1, IsStrayControl(b) ? 1 : 0);
                if (b == '\n') {
                    trueLineEnd();
                    break;
                }
                if (b == '\r') break;
                if (code_->decoding == Decoding::Latin) {
                    const int next = block_.BufferCount > 0 ? block_.NextByte() : -1;
                    const LatinResult r = LatinToWin(b, next);
                    b = r.byte;
                    if (!r.nextConsumed && next >= 0) PendingByte = next;
                } else {
                    const BesmResult r = BesmToWin(b);
                    for (int k = 0; k < r.extraBlanks; ++k) trueAppendWindows(' ');
                    b = r.byte;
                }
                hex_.SetDumpChar(b);
                trueAppendWindows(b);
                break;
            }
            case Decoding::Utf8:
                if (utf8_.idle()) trueCount(1, IsStrayControl(b) ? 1 : 0);
                trueUtf8Byte(b);
                break;
            case Decoding::Utf16: {
                const DecodeStep step = utf16.feed(b);
                if (step.abandoned > 0)
                    trueIllFormed(LastBytes(utf16Recent >> (8 * step.skipped), step.abandoned));
                utf16Recent = (utf16Recent << 8) | b;
                if (step.kind == DecodeStep::Bad)
                    trueIllFormed(LastBytes(utf16Recent, step.length));
                else if (step.kind == DecodeStep::Char)
                    character(step.cp);
                break;
            }
        }
    }
    if (code_->decoding == Decoding::Utf8)
        if (const int cut = utf8_.finish(); cut > 0) trueIllFormed(LastBytes(utf8Recent_, cut));
    if (code_->decoding == Decoding::Utf16)
        if (const int cut = utf16.finish(); cut > 0) trueIllFormed(LastBytes(utf16Recent, cut));
    return binary_;
}

void Reader::finish() {
    if (true_ && !mail_) {
        if (!verdict_) trueDecide();
        if (trueLine_.size() > 0) trueEmitLine();
    }
    if (lineLength_ > 0) EmitLine();
    hex_.FinishDump();
}

ReadResult Reader::run() {
    setUp();
    bool stopped;
    try {
        // A read by lines changes its code between lines: the loops that take a byte at a time
        // follow it.
        const bool plain =
            settings_.fastPath && settings_.unpacking == Unpacking::None && !mixed_;
        if (mail_)
            stopped = letterLoop();
        else if (true_ && plain && code_->decoding == Decoding::Bytes)
            stopped = trueBytesLoop();
        else if (true_ && plain && code_->decoding == Decoding::Utf8)
            stopped = trueUtf8Loop();
        else if (true_)
            stopped = trueGeneralLoop();
        else if (code_->multiByte() && !mixed_)
            stopped = decodingLoop();
        else if (plain && code_->decoding != Decoding::Latin)
            // Unpacking can leave a first block empty, whose stale first byte the general loop
            // still takes; the fast loop is kept to plain input, where that cannot happen.
            stopped = fastLoop();
        else
            stopped = generalLoop();
    } catch (const std::bad_alloc&) {
        // What was held goes, so that the window can go on.
        text_.clear();
        hexView_.clear();
        hex_.StartDump(code_->readTable->bytes);
        throw OutOfMemory("Not enough memory to hold " +
                          std::to_string(std::max<std::int64_t>(size_, input_.taken())) +
                          " bytes of " + settings_.path);
    }
    finish();
    if (ahead_.running()) st_.ByteCounts = ahead_.counts(BytesRead);
    // The true rules may decide only at the end that the file is no text.
    stopped = stopped || binary_;
    result_.fileBytes = input_.taken();
    // Another program cut the file while it was read: its end came before its size, or a page
    // of its mapping was gone (and read as zeros).
    result_.cutShort = size_ > 0 && ((input_.reachedEnd() && input_.taken() < size_) ||
                                     (map_ && map_->shrank()));
    // A stream's size is what it gave.
    result_.fileSize = size_ >= 0 ? size_ : input_.taken();
    result_.lines = text_.count();
    result_.lineEnds = LineEnds;
    result_.byteCounts = st_.ByteCounts;
    result_.maxLineLength = st_.MaxLineLength;
    result_.headerNotice = std::move(st_.HeaderNotice);
    if (result_.status == ReadStatus::Completed && stopped) result_.status = ReadStatus::NotText;
    return std::move(result_);
}

}  // namespace

ReadResult ReadText(BlockFile& block, const ReadSettings& settings, ReadSinks& sinks) {
    ReadResult result;
    errno = 0;
    std::unique_ptr<InputFile> file = block.files().openForReading(settings.path);
    if (!file) {
        result.status = ReadStatus::CannotOpen;
        result.reason = std::strerror(errno != 0 ? errno : ENOENT);
        return result;
    }
    std::int64_t size = file->size();
    if (size == 0) {
        result.status = ReadStatus::Empty;
        return result;
    }
    CountedInput input(*file);
    const bool utf16 = CodeOf(settings.code).decoding == Decoding::Utf16;
    // A stream tells whether it is empty, and a UTF-16 file its order, only by its first bytes.
    if (size < 0 || (utf16 && settings.unpacking == Unpacking::None)) {
        std::size_t wanted = utf16 && settings.unpacking == Unpacking::None ? 2 : 1;
        std::size_t got = input.peek(wanted);
        if (got == 0) {
            result.status = ReadStatus::Empty;
            return result;
        }
        const std::uint8_t* h = input.head();
        if (wanted == 2 &&
            !(got == 2 && ((h[0] == 0xFF && h[1] == 0xFE) || (h[0] == 0xFE && h[1] == 0xFF)))) {
            result.status = ReadStatus::NoByteOrderMark;
            return result;
        }
    }

    Reader reader(block, settings, sinks, input, size);
    result = reader.run();
    block.stopReading();
    return result;
}

}  // namespace engine
