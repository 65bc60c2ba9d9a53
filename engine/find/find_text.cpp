#include "find_text.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "codes.h"
#include "cp1251.h"
#include "hex_rows.h"
#include "true_tables.h"
#include "utf_decoders.h"

namespace engine {
namespace {

// The letters of the two alphabets a Russian text mixes, and those of Latin-1, in one case;
// with `matchCase` each keeps its case, and only Ё and Е (ё and е) may still be made alike.
char32_t Fold(char32_t c, bool yoIsYe, bool matchCase = false) {
    if (matchCase) return !yoIsYe ? c : c == 0x451 ? 0x435 : c == 0x401 ? 0x415 : c;
    if (c >= 'A' && c <= 'Z') return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;          // А..Я
    if (c >= 0x400 && c <= 0x40F) c += 0x50;                // Ѐ..Џ, Ё among them
    if (yoIsYe && c == 0x451) return 0x435;                 // ё as е
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // À..Þ
    return c;
}

bool IsWordChar(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           c == '_' || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= 0x400 && c <= 0x52F);
}

// The characters of a text typed or passed in, which nothing has checked: by the project's
// decoder, an ill-formed byte as U+FFFD, as a read gives it.
std::vector<char32_t> Utf8Characters(std::string_view text) {
    std::vector<char32_t> out;
    Utf8Decoder decoder;
    for (char ch : text) {
        const DecodeStep step = decoder.feed(static_cast<std::uint8_t>(ch));
        out.insert(out.end(), step.abandoned, U'\uFFFD');
        if (step.kind == DecodeStep::Char) out.push_back(step.cp);
        if (step.kind == DecodeStep::Bad) out.push_back(U'\uFFFD');
    }
    out.insert(out.end(), static_cast<std::size_t>(decoder.finish()), U'\uFFFD');
    return out;
}

// The character of a line the views hold in UTF-8 (well-formed) at byte `at`; `at` moves past it.
char32_t NextInLine(std::string_view bytes, std::size_t& at) {
    auto p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
    const auto begin = p;
    const char32_t c = NextOfValidUtf8(p);
    at += static_cast<std::size_t>(p - begin);
    return c;
}

// Up to four byte values, each in every lane of a register, for a look at sixteen bytes at once.
struct FourBytes {
    __m128i lanes[4] = {};
    // Repeats the last value where fewer than four are given.
    void set(std::span<const std::uint8_t> values) {
        for (std::size_t k = 0; k < 4; ++k)
            lanes[k] = _mm_set1_epi8(static_cast<char>(values[std::min(k, values.size() - 1)]));
    }
    // Each byte of `v` that is one of the values, as 0xFF.
    __m128i in(__m128i v) const {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lanes[0]), _mm_cmpeq_epi8(v, lanes[1])),
                            _mm_or_si128(_mm_cmpeq_epi8(v, lanes[2]), _mm_cmpeq_epi8(v, lanes[3])));
    }
};

class TextSearch {
  public:
    TextSearch(const TextLines& lines, const FindSettings& s, const std::atomic<bool>* cancel,
               const FindProgress& progress)
        : lines_(lines), s_(s), cancel_(cancel), progress_(progress), count_(lines.count()) {
        for (char32_t c : Utf8Characters(s.pattern)) pattern_.push_back(Fold(c, s.yoIsYe, s.matchCase));
        for (int b = 0; b < 256; ++b)
            foldWin_[b] = Fold(Cp1251CodePoint(static_cast<std::uint8_t>(b)), s.yoIsYe, s.matchCase);
        // The Windows bytes of the first character's forms, and of the second's, where each has
        // at most four.
        if (!pattern_.empty()) {
            firstCount_ = setBytesOf(pattern_[0], first_);
            if (pattern_.size() >= 2 && firstCount_ > 0 && firstCount_ <= 4) {
                const std::size_t nextCount = setBytesOf(pattern_[1], next_);
                pairs_ = nextCount > 0 && nextCount <= 4;
            }
        }
        if (!pattern_.empty()) {
            // The first character's forms in UTF-8: every character Fold takes to it lies below
            // U+0530, and the character itself.
            const char32_t first = pattern_[0];
            auto add = [&](char32_t c) {
                const WriteBytes w = Utf8Of(c);
                Form f{};
                f.length = w.count;
                std::memcpy(f.bytes.data(), w.bytes.data(), w.count);
                for (const Form& g : forms_)
                    if (g.length == f.length && g.bytes == f.bytes) return;
                forms_.push_back(f);
            };
            add(first);
            for (char32_t c = 0; c < 0x530; ++c)
                if (c != first && Fold(c, s.yoIsYe, s.matchCase) == first) add(c);
            // Looked for by their last bytes, sixteen at a time, where they are few and of one
            // length (so that matches come in the order of their last bytes).
            bool oneLength = true;
            for (const Form& f : forms_) oneLength = oneLength && f.length == forms_[0].length;
            formsByLastByte_ = oneLength && forms_.size() <= 4;
            for (std::size_t k = 0; k < 4 && formsByLastByte_; ++k) {
                const Form& f = forms_[std::min(k, forms_.size() - 1)];
                wantLast_.lanes[k] = _mm_set1_epi8(static_cast<char>(f.bytes[f.length - 1]));
                if (f.length >= 2)
                    wantBeforeLast_.lanes[k] =
                        _mm_set1_epi8(static_cast<char>(f.bytes[f.length - 2]));
            }
        }
    }

    bool empty() const { return pattern_.empty(); }
    std::int64_t count() const { return count_; }

    // The first match in line `line` that begins in [from, to); npos when none.
    std::size_t firstIn(std::int64_t line, std::size_t from, std::size_t to) {
        const LineText text = lines_.lineText(line);
        const std::string_view bytes = text.bytes();
        to = std::min(to, bytes.size());
        if (from >= to) return std::string_view::npos;
        if (text.wide() && formsByLastByte_) return firstInUtf8(line, bytes, from, to);
        if (text.wide()) {
            // From a character's first byte: a place just past a match may fall inside one.
            std::size_t at = from;
            while (at < bytes.size() && (static_cast<std::uint8_t>(bytes[at]) & 0xC0) == 0x80) ++at;
            while (at < to) {
                const std::size_t here = at;
                if (Fold(NextInLine(bytes, at), s_.yoIsYe, s_.matchCase) == pattern_[0] && matchAt(line, here))
                    return here;
            }
            return std::string_view::npos;
        }
        auto p = reinterpret_cast<const std::uint8_t*>(bytes.data());
        std::size_t at = from;
        while ((at = nextFirst(p, at, to, bytes.size())) < to) {
            if (restMayMatch(p, at, bytes.size()) && matchAt(line, at)) return at;
            ++at;
        }
        return std::string_view::npos;
    }

    // The last match in the line that begins in [0, to).
    std::size_t lastIn(std::int64_t line, std::size_t to) {
        std::size_t last = std::string_view::npos;
        for (std::size_t at = firstIn(line, 0, to); at != std::string_view::npos;
             at = firstIn(line, at + 1, to))
            last = at;
        return last;
    }

    TextMatch describe(std::int64_t line, std::size_t byte) {
        TextMatch m;
        m.line = line;
        m.byte = byte;
        const LineText text = lines_.lineText(line);
        const std::string_view bytes = text.bytes();
        m.column = text.wide() ? CharactersIn(bytes.substr(0, byte)) : byte;
        std::size_t end = byte;
        Cursor c{line, byte};
        for (std::size_t k = 0; k < pattern_.size(); ++k) {
            next(c);
            if (c.line == line) end = c.byte;
        }
        m.bytes = end - byte;
        m.characters = text.wide() ? CharactersIn(bytes.substr(byte, m.bytes)) : m.bytes;
        return m;
    }

    // Every so many lines: whether to stop, and how far it is.
    bool stopAt(std::int64_t done) {
        if ((done & 0xFFFF) != 0) return false;
        if (progress_) progress_(done, count_);
        return cancel_ && cancel_->load(std::memory_order_relaxed);
    }

  private:
    struct Cursor {
        std::int64_t line;
        std::size_t byte;
    };

    static std::size_t CharactersIn(std::string_view utf8) {
        std::size_t n = 0;
        for (char ch : utf8) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        return n;
    }

    // firstIn for a UTF-8 line: the first character's forms are found by their last bytes.
    std::size_t firstInUtf8(std::int64_t line, std::string_view bytes, std::size_t from,
                            std::size_t to) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const std::size_t length = forms_[0].length;
        // A match beginning before `to` ends its first character before this.
        const std::size_t end = std::min(bytes.size(), to + length - 1);
        auto here = [&](std::size_t last) {
            if (last + 1 < from + length) return false;
            const std::size_t start = last + 1 - length;
            if (start >= to) return false;
            for (const Form& f : forms_) {
                bool same = true;
                for (std::size_t k = 0; k < length && same; ++k) same = p[start + k] == f.bytes[k];
                if (!same) continue;
                // The next character in the line first: a common first letter starts few
                // matches, and matchAt's careful look is dear.
                std::size_t after = start + length;
                if (pattern_.size() > 1 && after < bytes.size() &&
                    Fold(NextInLine(bytes, after), s_.yoIsYe, s_.matchCase) != pattern_[1])
                    return false;
                return matchAt(line, start);
            }
            return false;
        };
        std::size_t at = from + length - 1;
        while (at + 16 <= end) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            __m128i hit;
            if (length == 1) {
                hit = wantLast_.in(v);
            } else {
                // The last two bytes of a form together: a last byte alone is the last byte
                // of many letters.
                const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at - 1));
                auto form = [&](int k) {
                    return _mm_and_si128(_mm_cmpeq_epi8(v, wantLast_.lanes[k]),
                                         _mm_cmpeq_epi8(u, wantBeforeLast_.lanes[k]));
                };
                hit = _mm_or_si128(_mm_or_si128(form(0), form(1)), _mm_or_si128(form(2), form(3)));
            }
            for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0;
                 mask &= mask - 1) {
                const std::size_t last = at + static_cast<std::size_t>(__builtin_ctz(mask));
                if (here(last)) return last + 1 - length;
            }
            at += 16;
        }
        for (; at < end; ++at) {
            for (const Form& f : forms_)
                if (p[at] == f.bytes[length - 1] && here(at)) return at + 1 - length;
        }
        return std::string_view::npos;
    }

    // Whether the pattern's characters after the first are the line's bytes after `at`, as far
    // as the line goes: a quick look that spares matchAt's careful one (across pieces, whole
    // words) the many places where a common first letter starts no match.
    bool restMayMatch(const std::uint8_t* p, std::size_t at, std::size_t size) const {
        for (std::size_t k = 1; k < pattern_.size() && at + k < size; ++k)
            if (foldWin_[p[at + k]] != pattern_[k]) return false;
        return true;
    }

    // Puts the bytes that fold to `c` into `set` where they are one to four; returns how many
    // there are.
    std::size_t setBytesOf(char32_t c, FourBytes& set) const {
        std::array<std::uint8_t, 4> bytes{};
        std::size_t count = 0;
        for (int b = 0; b < 256; ++b)
            if (foldWin_[b] == c) {
                if (count < bytes.size()) bytes[count] = static_cast<std::uint8_t>(b);
                ++count;
            }
        if (count > 0 && count <= bytes.size()) set.set({bytes.data(), count});
        return count;
    }

    // The position of the next byte from `at` that may start a match, or `to`.
    std::size_t nextFirst(const std::uint8_t* p, std::size_t at, std::size_t to,
                          std::size_t size) const {
        if (firstCount_ == 0) return to;
        if (pairs_) {
            // The first two characters at once, where both have few forms: a common first
            // letter then stops the scan only where the second follows it. The next byte must
            // lie in the line (a match may run on into the next piece: the loops below see it).
            while (at + 16 <= to && at + 17 <= size) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 1));
                const __m128i hit = _mm_and_si128(first_.in(v), next_.in(w));
                if (const int mask = _mm_movemask_epi8(hit)) return at + __builtin_ctz(mask);
                at += 16;
            }
        }
        if (firstCount_ <= 4) {
            // Sixteen bytes at a time against the (at most four) bytes that fold to the
            // pattern's first character.
            while (at + 16 <= to) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
                if (const int mask = _mm_movemask_epi8(first_.in(v)))
                    return at + __builtin_ctz(mask);
                at += 16;
            }
        }
        const char32_t first = pattern_[0];
        while (at < to && foldWin_[p[at]] != first) ++at;
        return at;
    }

    // The folded character at the cursor, which moves past it; none at the end of the text.
    // A piece of the classic rules' full length runs on into the next line.
    bool next(Cursor& c, char32_t* out = nullptr) {
        LineText text = lines_.lineText(c.line);
        if (c.byte >= text.bytes().size()) {
            if (s_.pieceBytes == 0 || text.bytes().size() != s_.pieceBytes || c.line + 1 >= count_)
                return false;
            ++c.line;
            c.byte = 0;
            text = lines_.lineText(c.line);
            if (text.bytes().empty()) return false;
        }
        const std::string_view bytes = text.bytes();
        char32_t ch;
        if (text.wide()) {
            ch = NextInLine(bytes, c.byte);
        } else {
            ch = Cp1251CodePoint(static_cast<std::uint8_t>(bytes[c.byte]));
            ++c.byte;
        }
        if (out) *out = ch;
        return true;
    }

    // The character just before (line, byte), across a piece's start; 0 at the text's start.
    char32_t before(std::int64_t line, std::size_t byte) {
        LineText text = lines_.lineText(line);
        if (byte == 0) {
            if (s_.pieceBytes == 0 || line == 0) return 0;
            text = lines_.lineText(line - 1);
            if (text.bytes().size() != s_.pieceBytes) return 0;
            byte = text.bytes().size();
        }
        const std::string_view bytes = text.bytes();
        if (!text.wide()) return Cp1251CodePoint(static_cast<std::uint8_t>(bytes[byte - 1]));
        std::size_t start = byte - 1;
        while (start > 0 && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80) --start;
        return NextInLine(bytes, start);
    }

    bool matchAt(std::int64_t line, std::size_t byte) {
        Cursor c{line, byte};
        char32_t ch = 0;
        for (char32_t want : pattern_)
            if (!next(c, &ch) || Fold(ch, s_.yoIsYe, s_.matchCase) != want) return false;
        if (!s_.wholeWords) return true;
        if (IsWordChar(pattern_.front()) && IsWordChar(before(line, byte))) return false;
        if (IsWordChar(pattern_.back()) && next(c, &ch) && IsWordChar(ch)) return false;
        return true;
    }

    const TextLines& lines_;
    const FindSettings& s_;
    const std::atomic<bool>* cancel_;
    const FindProgress& progress_;
    const std::int64_t count_;
    std::vector<char32_t> pattern_;
    std::array<char32_t, 256> foldWin_{};
    std::size_t firstCount_ = 0;  // the Windows bytes that fold to the first character
    FourBytes first_;             // they, where there are at most four
    bool pairs_ = false;          // the second character's bytes are looked for with them
    FourBytes next_;
    // The first character's forms in UTF-8, and their last bytes, each in every lane.
    struct Form {
        std::array<std::uint8_t, 4> bytes;
        std::size_t length;
    };
    std::vector<Form> forms_;
    bool formsByLastByte_ = false;
    FourBytes wantLast_, wantBeforeLast_;
};

constexpr std::size_t kLineEnd = std::string_view::npos;

// The one line a LineFinder looks at, as the text search reads lines.
class OneLine : public TextLines {
  public:
    LineText line;

    std::int64_t count() const override { return 1; }
    LineText lineText(std::int64_t) const override { return line; }
    void replaceLine(std::int64_t, LineText) override {}
    void appendLine(LineText) override {}
    void remove(std::int64_t) override {}
    std::int64_t removeSelected() override { return 0; }
    void clear() override {}
    bool isSelected(std::int64_t) const override { return false; }
    void markSelected(std::int64_t) override {}
};

}  // namespace

struct LineFinder::Search {
    explicit Search(const FindSettings& s) : settings(s), text(line, settings, nullptr, progress) {
        settings.pieceBytes = 0;
    }
    FindSettings settings;
    OneLine line;
    FindProgress progress;
    TextSearch text;
};

LineFinder::LineFinder(const FindSettings& settings)
    : search_(std::make_unique<Search>(settings)) {}

LineFinder::~LineFinder() = default;

bool LineFinder::empty() const { return search_->text.empty(); }

std::size_t LineFinder::find(LineText line) {
    search_->line.line = line;
    return search_->text.firstIn(0, 0, kLineEnd);
}

FindResult FindText(const TextLines& lines, const FindSettings& settings,
                    const std::atomic<bool>* cancel, const FindProgress& progress) {
    TextSearch search(lines, settings, cancel, progress);
    FindResult r;
    if (search.empty()) {
        r.status = FindStatus::EmptyPattern;
        return r;
    }
    const std::int64_t n = search.count();
    if (n == 0) return r;
    const std::int64_t start = std::clamp<std::int64_t>(settings.line, 0, n - 1);
    auto found = [&](std::int64_t line, std::size_t byte, bool wrapped) {
        r.status = FindStatus::Found;
        r.match = search.describe(line, byte);
        r.wrapped = wrapped;
        return r;
    };
    // Each line once, from the start round to it again; the start line is looked at on both
    // sides of the place.
    for (std::int64_t k = 0; k <= n; ++k) {
        if (search.stopAt(k)) {
            r.status = FindStatus::Cancelled;
            return r;
        }
        const bool wrapped = settings.backward ? k > start : k >= n - start;
        std::int64_t line = settings.backward ? start - k : start + k;
        line = ((line % n) + n) % n;
        std::size_t from = 0, to = kLineEnd;
        if (k == 0) (settings.backward ? to : from) = settings.byte;
        if (k == n) {
            if (settings.byte == 0 && !settings.backward) break;
            (settings.backward ? from : to) = settings.byte;
        }
        std::size_t at;
        if (settings.backward) {
            at = search.lastIn(line, to);
            if (at != kLineEnd && at < from) at = kLineEnd;
        } else {
            at = search.firstIn(line, from, to);
        }
        if (at != kLineEnd) return found(line, at, wrapped);
    }
    return r;
}

namespace {

// The shortest a match of a byte search can be, and the bytes it can start with.
struct MatchStarts {
    std::size_t shortest = 0;
    std::array<bool, 256> starts{};
};

MatchStarts MatchStartsOf(const ByteFindSettings& settings) {
    const std::string& want = settings.bytes;
    const std::vector<std::vector<std::string>>& forms = settings.forms;
    MatchStarts m;
    m.shortest = forms.empty() ? want.size() : 0;
    if (forms.empty()) m.starts[static_cast<std::uint8_t>(want[0])] = true;
    for (const std::vector<std::string>& character : forms) {
        std::size_t least = SIZE_MAX;
        for (const std::string& form : character) least = std::min(least, form.size());
        m.shortest += least;
    }
    if (!forms.empty())
        for (const std::string& form : forms[0]) m.starts[static_cast<std::uint8_t>(form[0])] = true;
    return m;
}

}  // namespace

ByteFindResult FindBytes(const HexRows& rows, const ByteFindSettings& settings,
                         const std::atomic<bool>* cancel, const FindProgress& progress) {
    ByteFindResult r;
    const std::string& want = settings.bytes;
    if (want.empty() && settings.forms.empty()) {
        r.status = FindStatus::EmptyPattern;
        return r;
    }
    const std::int64_t base = rows.firstPosition();
    const std::size_t size = rows.byteCount();
    const std::vector<std::vector<std::string>>& forms = settings.forms;
    const MatchStarts match = MatchStartsOf(settings);
    const std::size_t shortest = match.shortest;
    const std::array<bool, 256>& starts = match.starts;
    if (shortest == 0 || shortest > size) return r;
    const std::size_t last = size - shortest;  // the last index a match can start at
    std::size_t matched = 0;
    // Character k of the forms onwards at byte i: the length of the match, 0 when none.
    auto formsFrom = [&](auto& self, std::size_t k, std::size_t i) -> std::size_t {
        if (k == forms.size()) return i;
        for (const std::string& form : forms[k]) {
            if (i + form.size() > size) continue;
            std::size_t j = 0;
            while (j < form.size() && rows.byteAt(i + j) == static_cast<std::uint8_t>(form[j])) ++j;
            if (j < form.size()) continue;
            if (const std::size_t end = self(self, k + 1, i + j)) return end;
        }
        return 0;
    };
    auto matches = [&](std::size_t i) {
        if (!forms.empty()) {
            const std::size_t end = formsFrom(formsFrom, 0, i);
            matched = end > i ? end - i : 0;
            return matched > 0;
        }
        for (std::size_t k = 0; k < want.size(); ++k)
            if (rows.byteAt(i + k) != static_cast<std::uint8_t>(want[k])) return false;
        matched = want.size();
        return true;
    };
    const auto first = static_cast<unsigned char>(forms.empty() ? want[0] : forms[0][0][0]);
    // A text whose first character has one form is looked for by its first byte, a memchr at
    // a time; else each byte is looked at.
    const bool oneStart = std::count(starts.begin(), starts.end(), true) == 1;
    auto nextStart = [&](const std::uint8_t* run, std::size_t span) -> const void* {
        if (oneStart) return std::memchr(run, first, span);
        for (std::size_t k = 0; k < span; ++k)
            if (starts[run[k]]) return run + k;
        return nullptr;
    };
    // Forward over [from, to], through the runs of contiguous bytes.
    auto forward = [&](std::size_t from, std::size_t to) -> std::optional<std::size_t> {
        std::size_t i = from;
        std::size_t steps = 0;
        while (i <= to) {
            std::size_t runLength = 0;
            const std::uint8_t* run = rows.bytesAt(i, runLength);
            const std::size_t span = std::min(runLength, to - i + 1);
            const void* hit = nextStart(run, span);
            if (!hit) {
                i += span;
            } else {
                const std::size_t at = i + static_cast<std::size_t>(
                                               static_cast<const std::uint8_t*>(hit) - run);
                if (matches(at)) return at;
                i = at + 1;
            }
            if ((++steps & 0x3FF) == 0) {
                if (progress) progress(static_cast<std::int64_t>(i), static_cast<std::int64_t>(size));
                if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
            }
        }
        return std::nullopt;
    };
    auto backward = [&](std::size_t from, std::size_t to) -> std::optional<std::size_t> {
        // from >= to; each position down to `to`.
        for (std::size_t i = from + 1; i-- > to;) {
            if (starts[rows.byteAt(i)] && matches(i)) return i;
            if (((from - i) & 0xFFFFF) == 0) {
                if (progress)
                    progress(static_cast<std::int64_t>(from - i), static_cast<std::int64_t>(size));
                if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
            }
        }
        return std::nullopt;
    };
    const std::int64_t rel = settings.position - base;
    const std::size_t at = static_cast<std::size_t>(
        std::clamp<std::int64_t>(rel, 0, static_cast<std::int64_t>(size)));
    std::optional<std::size_t> hit;
    if (!settings.backward) {
        if (at <= last) hit = forward(at, last);
        if (!hit && !(cancel && cancel->load()) && at > 0) {
            hit = forward(0, std::min(at - 1, last));
            r.wrapped = hit.has_value();
        }
    } else {
        if (at > 0) hit = backward(std::min(at - 1, last), 0);
        if (!hit && !(cancel && cancel->load()) && at <= last) {
            hit = backward(last, at);
            r.wrapped = hit.has_value();
        }
    }
    if (cancel && cancel->load() && !hit) {
        r.status = FindStatus::Cancelled;
        return r;
    }
    if (hit) {
        // The match again: a backward search may have looked at others since.
        matches(*hit);
        r.status = FindStatus::Found;
        r.position = base + static_cast<std::int64_t>(*hit);
        r.length = matched;
    }
    return r;
}

namespace {

// One character's bytes in a code; false when the code lacks it.
bool AppendInCode(std::string& out, char32_t c, const CodeInfo& info) {
    switch (info.decoding) {
        case Decoding::Utf8:
            AppendUtf8(out, c);
            return true;
        case Decoding::Utf16: {
            auto unit = [&](char32_t u) {
                const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
                out += info.bigEndian ? std::string{hi, lo} : std::string{lo, hi};
            };
            if (c >= 0x10000) {
                unit(0xD800 + ((c - 0x10000) >> 10));
                unit(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                unit(c);
            }
            return true;
        }
        default:
            break;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
        return true;
    }
    if (!info.unicode) return false;
    for (int b = 0; b < 128; ++b)
        if ((*info.unicode)[static_cast<std::size_t>(b)] == c) {
            out.push_back(static_cast<char>(0x80 + b));
            return true;
        }
    return false;
}

}  // namespace

std::optional<std::string> TextInCode(std::string_view utf8, Code code) {
    const CodeInfo& info = CodeOf(code);
    std::string out;
    for (char32_t c : Utf8Characters(utf8))
        if (!AppendInCode(out, c, info)) return std::nullopt;
    return out;
}

std::optional<std::vector<std::vector<std::string>>> TextFormsInCode(std::string_view utf8,
                                                                     Code code, bool yoIsYe,
                                                                     bool matchCase) {
    const CodeInfo& info = CodeOf(code);
    std::vector<std::vector<std::string>> out;
    for (char32_t c : Utf8Characters(utf8)) {
        // The forms as the text search has them: the character, and every one below U+0530
        // that folds as it does.
        const char32_t folded = Fold(c, yoIsYe, matchCase);
        std::vector<std::string> forms;
        auto add = [&](char32_t form) {
            std::string bytes;
            if (!AppendInCode(bytes, form, info)) return;
            if (std::find(forms.begin(), forms.end(), bytes) == forms.end())
                forms.push_back(std::move(bytes));
        };
        add(c);
        for (char32_t form = 0; form < 0x530; ++form)
            if (form != c && Fold(form, yoIsYe, matchCase) == folded) add(form);
        if (forms.empty()) return std::nullopt;
        out.push_back(std::move(forms));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> ParseHexBytes(std::string_view text) {
    std::string out;
    int high = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == ',' || c == '\t') {
            if (high >= 0) return std::nullopt;  // a lone digit
            continue;
        }
        if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
            high < 0) {
            ++i;
            continue;
        }
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return std::nullopt;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<char>(high * 16 + d));
            high = -1;
        }
    }
    if (high >= 0 || out.empty()) return std::nullopt;
    return out;
}

}  // namespace engine
