// The true rules' loops: lines of any length and character, made in the Windows form while
// their characters fit and in UTF-8 from the first that does not; the text told by its content.

#include <algorithm>
#include <cstring>

#include "codes.h"
#include "cp1251.h"
#include "reader.h"

namespace engine::reading {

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
            noteHeaderLine(line);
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

}  // namespace engine::reading
