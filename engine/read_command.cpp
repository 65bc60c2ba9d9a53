#include "read_command.h"

#include <cstring>

#include "code_pages.h"
#include "cp1251.h"
#include "hex_rows.h"
#include "menu_texts.h"
#include "statistics.h"

namespace engine {
namespace {

constexpr std::size_t kSplitLength = 250;  // a line longer than this is emitted at once
constexpr std::size_t kMaxCurrentLine = kSplitLength + 1 + 127;  // a BESM-6 run may overshoot
constexpr std::size_t kClearColumns = 72;
constexpr std::size_t kHeaderNoticeLimit = 500;

ReadCode ChosenCode(const ViewerState& state, std::optional<ReadCode> sender) {
    // The options hold exactly one checked read code, which is the first checked one.
    return sender ? *sender : state.options.readCode;
}

const HexRows::CharTable& CharTableOf(ReadCode code) {
    switch (code) {
        case ReadCode::Dos:
            return kTableOf<DosToWin>;
        case ReadCode::Koi8:
            return kTableOf<KoiToWin>;
        case ReadCode::Besm6:
            return kTableOf<BesmByte>;
        case ReadCode::Windows:
        case ReadCode::Latin:
            break;
    }
    return kTableOf<Identity>;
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

// "CHARSET", "CONTENT-T", "MIME-VERS" or "UUENCODE" anywhere, with a-z taken as capitals.
bool IsHeaderLine(std::string_view line) {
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

// The working state of one read and the steps that use it.
class Reader {
  public:
    Reader(Session& s, ReadCode code, InputFile& input, std::int64_t size)
        : s_(s),
          st_(s.state),
          block_(s.block),
          hex_(s.hex.rows()),
          code_(code),
          input_(input),
          size_(size) {}

    ReadOutcome run(bool fastPath);

  private:
    void setUp();
    bool generalLoop();
    bool fastLoop();
    template <ReadCode C>
    bool fastLoopFor(const ByteTable& table);
    template <ReadCode C>
    void takeBytes(const std::uint8_t* from, const std::uint8_t* to, const std::uint8_t* convert);
    void EmitLine();
    void stopAsNotText();
    void finish();
    void append(std::uint8_t c) { line_[lineLength_++] = static_cast<char>(c); }
    void noteLineEnd() {
        ++LineEnds;
        textLimit_ = std::max<std::int64_t>(1000, 200 * LineEnds);
    }
    // The text test: fewer than one LF per 200 bytes once past the first 1000 bytes.
    bool looksLikeText() const { return BytesRead <= textLimit_; }

    Session& s_;
    ViewerState& st_;
    BlockFile& block_;
    HexRows& hex_;
    const ReadCode code_;
    InputFile& input_;
    const std::int64_t size_;

    char line_[kMaxCurrentLine + 1];
    std::size_t lineLength_ = 0;
    int PendingByte = -1;
    std::int64_t BytesRead = 0;
    std::int64_t LineEnds = 0;
    std::int64_t LinesAdded = 0;
    std::int64_t textLimit_ = 1000;
    std::string emitted_;
};

void Reader::setUp() {
    s_.window.setGaugeMax(size_);
    s_.window.setGaugeProgress(0);
    s_.window.setGaugeVisible(true);
    ShowView(s_, kGauge);
    s_.window.setBusyCursor(true);

    std::string codeCaption = StripFirstAmpersand(s_.window.readCodeCaption(code_));
    std::string sizeText =
        std::string("   (размер: "_w) + std::to_string(size_) + std::string(" байт)"_w);
    s_.text.setHint(std::string("Файл "_w) + st_.InputFileName + "  " + codeCaption + sizeText);
    s_.hex.setHint(std::string("Файл "_w) + st_.InputFileName + std::string("  в 16-коде"_w) +
                   sizeText);
    s_.text.clear();
    s_.text.setColor(kWhite);
    s_.text.setVisible(false);
    s_.hex.clear();
    s_.hex.setColor(kAqua);
    s_.hex.setVisible(false);
    st_.TextChanged = false;
    s_.window.setCaption(s_.text.hint());

    block_.startReading(input_, st_.options.unpacking);
    hex_.StartDump(CharTableOf(code_));
    if (code_ == ReadCode::Latin) hex_.useExplicitChars();
    // Every byte that enters the loop came from the file, so its size bounds the dump.
    hex_.reserve(static_cast<std::size_t>(size_));

    st_.HeaderNotice.clear();
    st_.MaxLineLength = 0;
    st_.ByteCounts.fill(0);
    st_.NumberLines = st_.options.numerate;
}

void Reader::EmitLine() {
    ++LinesAdded;
    std::size_t length = lineLength_;
    if (st_.options.clearColumns) {
        length = std::min(length, kClearColumns);
        while (length > 0 && static_cast<std::uint8_t>(line_[length - 1]) <= 0x20) --length;
    }
    std::string_view line(line_, length);
    if (static_cast<std::int64_t>(length) > st_.MaxLineLength)
        st_.MaxLineLength = static_cast<std::int64_t>(length);

    bool header = IsHeaderLine(line);
    std::int64_t index = 0;
    if (header) {
        index = s_.text.count();
        if (st_.HeaderNotice.empty())
            st_.HeaderNotice = "В файле есть полезная для перекодировки информация :"_w;
        if (st_.HeaderNotice.size() < kHeaderNoticeLimit) {
            st_.HeaderNotice += '\r';
            st_.HeaderNotice.append(line);
        }
    }
    if (st_.NumberLines) {
        emitted_.clear();
        char prefix[10];
        auto number = static_cast<unsigned>(LinesAdded % 1000000);
        for (int k = 5; k >= 0; --k, number /= 10) prefix[k] = static_cast<char>('0' + number % 10);
        std::memcpy(prefix + 6, length > kSplitLength ? " > " : " : ", 3);
        emitted_.append(prefix, 9);
        emitted_.append(line);
        s_.text.append(emitted_);
    } else {
        s_.text.append(line);
    }
    if (header) s_.text.markSelected(index);
    lineLength_ = 0;
}

void Reader::stopAsNotText() {
    s_.dialogs.ShowNotice("Мне почему-то кажется, что Ваш файл - не текстовый!"_w,
                          NoticeKind::Confirmation);
    lineLength_ = 0;
    s_.text.clear();
    s_.hex.clear();
}

bool Reader::generalLoop() {
    const bool qp = st_.options.unpacking == Unpacking::QuotedPrintable;
    do {
        ++BytesRead;
        std::uint8_t b;
        if (PendingByte >= 0) {
            b = static_cast<std::uint8_t>(PendingByte);
            PendingByte = -1;
        } else {
            b = block_.NextByte();
        }
        if (qp && b == '=') {
            unsigned h = block_.NextHexDigit();
            unsigned l = block_.NextHexDigit();
            b = static_cast<std::uint8_t>((h << 4) | l);
        }
        ++st_.ByteCounts[b];
        hex_.DumpByte(b);
        if (b == 0x0D) continue;
        if (b == 0x0A) {
            noteLineEnd();
            EmitLine();
            s_.window.setGaugeProgress(BytesRead);
            continue;
        }
        switch (code_) {
            case ReadCode::Windows:
                break;
            case ReadCode::Dos:
                b = DosToWin(b);
                break;
            case ReadCode::Koi8:
                b = KoiToWin(b);
                break;
            case ReadCode::Latin: {
                int next = block_.BufferCount > 0 ? block_.NextByte() : -1;
                LatinResult r = LatinToWin(b, next);
                b = r.byte;
                if (!r.nextConsumed && next >= 0) PendingByte = next;
                break;
            }
            case ReadCode::Besm6: {
                BesmResult r = BesmToWin(b);
                for (int k = 0; k < r.extraBlanks; ++k) append(' ');
                b = r.byte;
                break;
            }
        }
        hex_.SetDumpChar(b);
        append(b);
        if (lineLength_ > kSplitLength) EmitLine();
        if (!looksLikeText()) {
            stopAsNotText();
            return true;
        }
    } while (block_.BufferCount > 0 || PendingByte >= 0);
    return false;
}

// Converts bytes other than CR (there is no LF among them) into the current line, emitting it
// whenever it grows past the split length.
template <ReadCode C>
void Reader::takeBytes(const std::uint8_t* from, const std::uint8_t* to,
                       const std::uint8_t* convert) {
    // Locals, not members: stores into the line would otherwise reload them per byte.
    char* line = line_;
    std::size_t length = lineLength_;
    for (; from < to; ++from) {
        const std::uint8_t b = *from;
        if (b == 0x0D) continue;
        if constexpr (C == ReadCode::Besm6) {
            if (b >= 0x80)
                for (int k = 0; k < (b & 0x7F); ++k) line[length++] = ' ';
        }
        line[length++] = static_cast<char>(convert[b]);
        if (length > kSplitLength) {
            lineLength_ = length;
            EmitLine();
            length = 0;
        }
    }
    lineLength_ = length;
}

// The same steps as generalLoop for the codes whose conversion is a byte table and without
// any unpacking, taken a block at a time straight from the buffer: a line's bytes up to its LF
// are found with memchr, and the byte counts are made for the block in one pass.
template <ReadCode C>
bool Reader::fastLoopFor(const ByteTable& table) {
    block_.FillBuffer();
    while (block_.BufferCount > 0) {
        const std::uint8_t* buf = block_.BlockBuffer + 1;
        const std::size_t n = static_cast<std::size_t>(block_.BufferCount);
        std::size_t i = 0;
        bool stopped = false;
        while (i < n && !stopped) {
            const void* lf = std::memchr(buf + i, 0x0A, n - i);
            const std::size_t segmentEnd =
                lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - buf) : n;
            // The text test stops at the first byte past the limit; before it, no test is needed.
            const std::int64_t firstIndex = BytesRead + static_cast<std::int64_t>(i) + 1;
            const std::int64_t checkFrom = textLimit_ + 1 - firstIndex;  // offset into the segment
            std::size_t end = segmentEnd;
            if (checkFrom < static_cast<std::int64_t>(segmentEnd - i))
                end = i + static_cast<std::size_t>(std::max<std::int64_t>(checkFrom, 0));
            takeBytes<C>(buf + i, buf + end, table.data());
            i = end;
            if (end < segmentEnd) {
                // Past the limit: the first byte that is not CR stops the read.
                while (i < segmentEnd && buf[i] == 0x0D) ++i;
                if (i < segmentEnd) {
                    takeBytes<C>(buf + i, buf + i + 1, table.data());
                    ++i;
                    stopped = true;
                    break;
                }
            }
            if (lf) {
                ++i;  // the LF
                noteLineEnd();
                EmitLine();
                s_.window.setGaugeProgress(BytesRead + static_cast<std::int64_t>(i));
            }
        }
        CountBytes(buf, i, st_.ByteCounts);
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
    switch (code_) {
        case ReadCode::Windows:
            return fastLoopFor<ReadCode::Windows>(kTableOf<Identity>);
        case ReadCode::Dos:
            return fastLoopFor<ReadCode::Dos>(kTableOf<DosToWin>);
        case ReadCode::Koi8:
            return fastLoopFor<ReadCode::Koi8>(kTableOf<KoiToWin>);
        case ReadCode::Besm6:
            return fastLoopFor<ReadCode::Besm6>(kTableOf<BesmByte>);
        case ReadCode::Latin:
            break;
    }
    return generalLoop();
}

void Reader::finish() {
    if (lineLength_ > 0) EmitLine();
    hex_.FinishDump();
    s_.text.setVisible(true);
    s_.hex.setVisible(true);
    s_.window.setGaugeVisible(false);
    ShowView(s_, st_.options.viewMode == ViewMode::Text ? kTextView : kHexView);
    WriteStatistics(s_.help, st_.InputFileName, input_.size(), LineEnds, st_.MaxLineLength,
                    st_.ByteCounts, st_.StatisticsLine);
}

ReadOutcome Reader::run(bool fastPath) {
    setUp();
    // Unpacking can leave a first block empty, whose stale first byte the general loop still
    // takes; the fast loop is kept to plain input, where that cannot happen.
    bool canUseFastPath =
        fastPath && code_ != ReadCode::Latin && st_.options.unpacking == Unpacking::None;
    bool notText = canUseFastPath ? fastLoop() : generalLoop();
    finish();
    return notText ? ReadOutcome::NotText : ReadOutcome::Completed;
}

}  // namespace

ReadOutcome mnuReadClick(Session& s, std::optional<ReadCode> sender, bool fastPath) {
    ViewerState& st = s.state;
    ReadCode code = ChosenCode(st, sender);
    st.ReadCodeItem = code;
    st.options.readCode = code;
    s.window.syncMenu();

    // Cancelling the prompt ends the command: asking again and again would trap the user.
    if (st.InputFileName.empty()) {
        mnuNewFileClick(s, false);
        if (st.InputFileName.empty()) return ReadOutcome::Cancelled;
    }

    std::unique_ptr<InputFile> input = s.block.files().openForReading(st.InputFileName);
    if (!input) {
        s.dialogs.ShowNotice(std::string("Увы, не могу открыть файл "_w) + st.InputFileName,
                             NoticeKind::Error);
        st.InputFileName.clear();
        return ReadOutcome::Failed;
    }
    std::int64_t size = input->size();
    if (size == 0) {
        input.reset();
        s.dialogs.ShowNotice(std::string("Файл "_w) + st.InputFileName + std::string(" пустой!"_w),
                             NoticeKind::Error);
        st.InputFileName.clear();
        return ReadOutcome::Failed;
    }

    RestoreOnError restore(s);
    Reader reader(s, code, *input, size);
    ReadOutcome outcome = reader.run(fastPath);
    s.block.stopReading();
    input.reset();

    st.enabled.options = true;
    st.FileLoaded = true;
    st.enabled.write = true;
    st.enabled.backToLatin = st.options.readCode == ReadCode::Latin;
    s.window.syncMenu();
    s.window.setBusyCursor(false);
    if (st.ShowHeaderNotice && !st.HeaderNotice.empty() && st.options.unpacking == Unpacking::None)
        s.dialogs.ShowNotice(st.HeaderNotice, NoticeKind::Information);
    st.ShowHeaderNotice = false;
    return outcome;
}

}  // namespace engine
