// The classic rules' loops: lines of at most 250 Windows-1251 bytes, by a byte table a block at
// a time where the code and the input allow, else a byte at a time through the unpacking, and
// UTF-8 and UTF-16 through their decoders.

#include <algorithm>
#include <cstring>
#include <vector>

#include "codes.h"
#include "cp1251.h"
#include "reader.h"

namespace engine::reading {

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
        noteHeaderLine(line);
        index = text_.count();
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

}  // namespace engine::reading
