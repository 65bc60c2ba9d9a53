#include "line_codes.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "block_file.h"
#include "codes.h"
#include "cp1251.h"
#include "file_head.h"
#include "true_tables.h"

namespace engine {
namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max() / 4;

// Whether any of the n bytes at p is above 0x7F.
bool AnyHigh(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) != 0)
            return true;
    for (; i < n; ++i)
        if (p[i] >= 0x80) return true;
    return false;
}

std::size_t WindowsLane() {
    const std::span<const Code> codes = PairScoredCodes();
    return static_cast<std::size_t>(std::find(codes.begin(), codes.end(), Code::Windows) -
                                    codes.begin());
}

}  // namespace

LineCodeScanner::LineCodeScanner() {
    for (Code c : PairScoredCodes()) codes_.push_back(c);
    codes_.push_back(Code::Utf8);
    best_.assign(codes_.size(), 0);
    const std::size_t n = codes_.size() - 1;
    differ_.assign(n * n, {0, 0});
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < n; ++k)
            for (int b = 0; b < 128; ++b)
                if ((*CodeOf(codes_[j]).unicode)[b] != (*CodeOf(codes_[k]).unicode)[b])
                    differ_[j * n + k][b >> 6] |= std::uint64_t{1} << (b & 63);
}

void LineCodeScanner::flushLanes() {
    for (std::size_t k = 0; k < kPairLanes; ++k) {
        lane_[k] += partial_[k];
        partial_[k] = 0;
    }
    partialBytes_ = 0;
}

// The pairs of a piece of a line that holds a byte above 0x7F: sixteen lanes at a time, summed
// in 16 bits for up to 256 bytes, and the same bytes as UTF-8 on the Windows lane.
void LineCodeScanner::scanLine(const std::uint8_t* p, std::size_t n) {
    const std::uint8_t* const lanes = ThePairCostLanes().data();
    static const std::size_t windows = WindowsLane();
    static_assert(kPairLanes == 16, "one 128-bit load of lanes per pair");
    std::size_t i = 0;
    while (i < n) {
        const std::size_t take = std::min<std::size_t>(n - i, 256 - partialBytes_);
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(partial_));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(partial_ + 8));
        unsigned prev = prev_;
        for (std::size_t k = i; k < i + take; ++k) {
            const unsigned b = p[k];
            if (b >= 0x80) {
                highBytes_[(b >> 6) & 1] |= std::uint64_t{1} << (b & 63);
                ++highCount_;
            }
            const __m128i costs =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + ((prev << 8 | b) * kPairLanes)));
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(costs, _mm_setzero_si128()));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(costs, _mm_setzero_si128()));
            prev = b;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(partial_), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(partial_ + 8), high);
        prev_ = prev;
        partialBytes_ += static_cast<unsigned>(take);
        if (partialBytes_ == 256) flushLanes();
        i += take;
    }
    if (!utf8Good_) return;
    for (std::size_t k = 0; k < n; ++k) {
        const DecodeStep step = utf8_.feed(p[k]);
        if (step.kind == DecodeStep::Bad || step.abandoned > 0) {
            utf8Good_ = false;
            return;
        }
        if (step.kind != DecodeStep::Char) continue;
        utf8Multi_ |= step.length > 1;
        const int w = WindowsByteOf(step.cp);
        // A character Windows-1251 lacks is weighed as a sign.
        const unsigned b = w >= 0 ? static_cast<unsigned>(w) : '?';
        utf8Cost_ += lanes[(prevWindows_ << 8 | b) * kPairLanes + windows];
        prevWindows_ = b;
    }
}

void LineCodeScanner::endLine() {
    // A line of a letter or two says too little to change the code by: a file of one-letter
    // lines in one code read as runs of three codes.
    if (high_ && highCount_ >= kFewestHighBytes) {
        const std::uint8_t* const lanes = ThePairCostLanes().data();
        flushLanes();
        const std::size_t oneByte = codes_.size() - 1;
        std::array<std::int64_t, kPairLanes + 1> cost{};
        for (std::size_t k = 0; k < oneByte; ++k)
            cost[k] = static_cast<std::int64_t>(lane_[k] + lanes[(prev_ << 8 | '\n') * kPairLanes + k]);
        // A code that reads the line just as an earlier one does is no hypothesis of its own
        // (KOI8-U reads a Russian text as KOI8-R): both take the cheaper cost, and the earlier
        // wins the tie, as the detector names the first of them.
        for (std::size_t k = 1; k < oneByte; ++k)
            for (std::size_t j = 0; j < k; ++j) {
                const auto& d = differ_[j * oneByte + k];
                if ((d[0] & highBytes_[0]) || (d[1] & highBytes_[1])) continue;
                cost[j] = cost[k] = std::min(cost[j], cost[k]);
                break;
            }
        static const std::size_t windows = WindowsLane();
        cost[oneByte] = utf8Good_ && utf8Multi_ && utf8_.idle()
                            ? static_cast<std::int64_t>(
                                  utf8Cost_ + lanes[(prevWindows_ << 8 | '\n') * kPairLanes + windows])
                            : kNever;
        // The cheapest way to each code: as the line before, or by a change from the cheapest.
        const std::size_t cheapest = static_cast<std::size_t>(
            std::min_element(best_.begin(), best_.end()) - best_.begin());
        const std::int64_t change =
            best_[cheapest] + static_cast<std::int64_t>(kCodeChangeNats) * PairCostUnitsPerNat();
        Step step{line_, 0, static_cast<std::uint8_t>(cheapest)};
        for (std::size_t k = 0; k < codes_.size(); ++k) {
            std::int64_t before = best_[k];
            if (change < before) {
                before = change;
                step.changed |= static_cast<std::uint16_t>(1u << k);
            }
            best_[k] = std::min(kNever, before + cost[k]);
        }
        // Only the differences count: kept small.
        const std::int64_t low = *std::min_element(best_.begin(), best_.end());
        for (std::int64_t& b : best_) b = std::min(kNever, b - low);
        steps_.push_back(step);
    }
    std::fill(std::begin(lane_), std::end(lane_), 0);
    std::fill(std::begin(partial_), std::end(partial_), 0);
    partialBytes_ = 0;
    prev_ = '\n';
    high_ = false;
    highCount_ = 0;
    highBytes_[0] = highBytes_[1] = 0;
    utf8Cost_ = 0;
    prevWindows_ = '\n';
    utf8Good_ = true;
    utf8Multi_ = false;
    utf8_ = Utf8Decoder();
    ++line_;
    lineHasBytes_ = false;
}

void LineCodeScanner::feed(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const auto* lf = static_cast<const std::uint8_t*>(std::memchr(p, '\n', n));
        const std::size_t piece = lf ? static_cast<std::size_t>(lf - p) : n;
        if (piece > 0) {
            lineHasBytes_ = true;
            // Pairs of ASCII bytes cost alike in every code: a line without a byte above 0x7F
            // says nothing, and only its last byte is kept, for the pair after it.
            if (high_ || AnyHigh(p, piece)) {
                high_ = true;
                scanLine(p, piece);
            } else {
                prev_ = p[piece - 1];
                prevWindows_ = prev_;
            }
        }
        if (!lf) break;
        endLine();
        p += piece + 1;
        n -= piece + 1;
    }
}

LineCodes LineCodeScanner::finish() {
    if (lineHasBytes_) endLine();
    const std::int64_t lines = line_ - 1;
    LineCodes out;
    if (steps_.empty()) return out;
    // Back from the cheapest end, a code per line that said something.
    std::size_t state = static_cast<std::size_t>(
        std::min_element(best_.begin(), best_.end()) - best_.begin());
    std::vector<std::uint8_t> states(steps_.size());
    for (std::size_t i = steps_.size(); i-- > 0;) {
        states[i] = static_cast<std::uint8_t>(state);
        if (steps_[i].changed & (1u << state)) state = steps_[i].from;
    }
    out.runs.push_back({1, lines, codes_[states[0]]});
    for (std::size_t i = 1; i < steps_.size(); ++i) {
        if (codes_[states[i]] == out.runs.back().code) continue;
        // The lines between the two say nothing: they stay with the run before.
        out.runs.back().lastLine = steps_[i].line - 1;
        out.runs.push_back({steps_[i].line, lines, codes_[states[i]]});
    }
    steps_.clear();
    return out;
}

bool LineCodesApply(std::span<const std::uint8_t> head, const Detection& found) {
    head = head.first(std::min(head.size(), kDetectBytes));
    if (head.empty()) return false;
    if (!found.binary() && found.readCode() == Code::Utf16) return false;
    std::int64_t controls = 0;
    for (std::uint8_t b : head) controls += IsStrayControl(b);
    if (head.back() == 0x1A) --controls;  // a DOS end-of-file mark
    return !TooManyControls(controls, static_cast<std::int64_t>(head.size()));
}

LineCodes DetectLineCodes(std::span<const std::uint8_t> text) {
    LineCodeScanner scanner;
    scanner.feed(text);
    return scanner.finish();
}

std::optional<LineCodes> DetectFileLineCodes(FileSystem& files, const std::string& path,
                                             Unpacking unpacking) {
    if (unpacking == Unpacking::Mail) return std::nullopt;
    std::unique_ptr<InputFile> file = files.openForReading(path);
    if (!file) return std::nullopt;
    LineCodeScanner scanner;
    try {
        // The bytes the read shows: through a block file of its own, unpacked as the read
        // unpacks them, "=XX" taken as the read takes it.
        BlockFile block(files);
        block.startReading(*file, unpacking);
        if (unpacking == Unpacking::None) {
            for (block.FillBuffer(); block.BufferCount > 0; block.FillBuffer())
                scanner.feed({block.BlockBuffer + 1, static_cast<std::size_t>(block.BufferCount)});
        } else {
            const bool qp = unpacking == Unpacking::QuotedPrintable;
            std::vector<std::uint8_t> piece;
            block.FillBuffer();
            while (block.BufferCount > 0) {
                piece.push_back(block.NextTextByte(qp));
                if (piece.size() == 65536) {
                    scanner.feed(piece);
                    piece.clear();
                }
            }
            scanner.feed(piece);
        }
        block.stopReading();
    } catch (const std::exception&) {
        return std::nullopt;  // the read that follows reports it
    }
    return scanner.finish();
}

std::optional<LineCodes> FileLineCodes(FileSystem& files, const std::string& path,
                                       Unpacking unpacking) {
    const std::optional<std::vector<std::uint8_t>> head = ReadShownHead(files, path, unpacking);
    if (!head || !LineCodesApply(*head, DetectCode(*head))) return std::nullopt;
    return DetectFileLineCodes(files, path, unpacking);
}

}  // namespace engine
