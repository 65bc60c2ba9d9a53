#include "search_files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>

#include "block_file.h"
#include "codes.h"
#include "detect_code.h"
#include "document.h"
#include "first_block_files.h"
#include "hex_rows.h"
#include "io_error.h"
#include "line_codes.h"
#include "mapped_file.h"

namespace engine {
namespace {

// One pattern as one code writes it: per character, the bytes of each of its forms.
using Forms = std::vector<std::vector<std::string>>;

// The codes a read may take up whose bytes say where a phrase can be: those of one byte a letter,
// UTF-8 and UTF-16 in either order. The Latin transliteration and BESM-6 make a letter of
// several bytes, or blanks of one, and are not among them.
bool FormsTell(const CodeInfo& info) {
    return info.readable() && (info.decoding == Decoding::Bytes ||
                               info.decoding == Decoding::Utf8 || info.decoding == Decoding::Utf16);
}

// BESM-6 reads each byte below 0x80 as one character (0x60-0x7F its Russian capitals), and a
// byte above as blanks: a pattern without a blank is its bytes below 0x80 that read as a form of
// each character, as the Windows code has them. None with a blank in it.
std::optional<Forms> BesmForms(const FindSettings& p) {
    if (p.pattern.find(' ') != std::string::npos) return std::nullopt;
    std::optional<Forms> windows =
        TextFormsInCode(p.pattern, Code::Windows, p.yoIsYe, p.matchCase);
    if (!windows) return Forms{};  // no byte reads as one of its characters
    Forms out;
    for (const auto& character : *windows) {
        std::vector<std::string> forms;
        for (int b = 0; b < 0x80; ++b)
            for (const std::string& w : character)
                if (w.size() == 1 && static_cast<std::uint8_t>(w[0]) ==
                                         BesmToWin(static_cast<std::uint8_t>(b)).byte)
                    forms.push_back(std::string(1, static_cast<char>(b)));
        if (forms.empty()) return Forms{};
        out.push_back(std::move(forms));
    }
    return out;
}

// UTF-16 forms turned to the other byte order: utf16 is read by its byte-order mark.
Forms Swapped(Forms forms) {
    for (auto& character : forms)
        for (std::string& form : character)
            for (std::size_t k = 0; k + 1 < form.size(); k += 2) std::swap(form[k], form[k + 1]);
    return forms;
}

// Whether a character of a pattern can come out of a read only through a path the forms do not
// see: U+FFFD stands for ill-formed bytes, a control for itself or for a picture.
bool FormsCover(std::string_view utf8) {
    for (unsigned char c : utf8)
        if (c < 0x20 || c == 0x7F) return false;
    return utf8.find("\xEF\xBF\xBD") == std::string_view::npos;
}

// The phrases in every code the forms tell, and a quick test of a file's bytes against them:
// every few bytes a run of three (or two) is looked up in a table of the runs any match holds;
// only where one is, the forms are tried at every start a match through it could have.
class PhraseFilter {
  public:
    explicit PhraseFilter(const SearchSettings& s) {
        std::vector<const CodeInfo*> codes;
        for (const CodeInfo& info : AllCodes()) {
            const bool besm = info.id == Code::Besm6;
            if (s.code ? info.id != *s.code : !FormsTell(info) && !besm) continue;
            if (!FormsTell(info) && !besm) return;  // a code the forms cannot tell: no filter
            codes.push_back(&info);
        }
        for (const FindSettings& p : s.patterns) {
            if (!FormsCover(p.pattern)) return;
            for (const CodeInfo* info : codes) {
                if (info->id == Code::Besm6) {
                    std::optional<Forms> forms = BesmForms(p);
                    if (!forms) return;
                    if (!forms->empty()) add(std::move(*forms));
                    continue;
                }
                std::optional<Forms> forms =
                    TextFormsInCode(p.pattern, info->id, p.yoIsYe, p.matchCase);
                if (!forms) continue;  // the code lacks a character of it: it holds no match
                if (info->decoding == Decoding::Utf16) add(Swapped(*forms));
                add(std::move(*forms));
            }
        }
        if (phrases_.empty()) {
            usable_ = true;  // no code can hold any of them
            return;
        }
        std::size_t shortest = SIZE_MAX;
        for (const Phrase& p : phrases_) shortest = std::min(shortest, p.shortest);
        // One byte, or more phrases than a mask holds: a look at every byte is the read's own.
        if (shortest < 2 || phrases_.size() > 64) return;
        gram_ = shortest >= 4 ? 3 : 2;
        stride_ = shortest - gram_ + 1;
        masks_.assign(std::size_t{1} << 16, 0);
        for (std::size_t k = 0; k < phrases_.size(); ++k) addGrams(phrases_[k], k);
        usable_ = true;
    }

    bool usable() const { return usable_; }

    bool mayHold(std::span<const std::uint8_t> bytes) const {
        if (phrases_.empty()) return false;
        const std::uint8_t* p = bytes.data();
        const std::size_t n = bytes.size();
        if (n < gram_) return false;
        const std::size_t last = n - gram_;
        for (std::size_t i = 0; i <= last; i += stride_) {
            if (!seen(keyAt(p + i))) continue;
            if (verifyAround(bytes, i, masks_[keyAt(p + i)])) return true;
        }
        // The tail past the last place looked at, where a short file's match may lie whole.
        const std::size_t from = last - last % stride_;
        for (std::size_t i = from + 1; i <= last; ++i)
            if (seen(keyAt(p + i)) && verifyAround(bytes, i, masks_[keyAt(p + i)])) return true;
        return false;
    }

  private:
    struct Phrase {
        Forms forms;
        std::size_t shortest = 0, longest = 0;
    };

    void add(Forms forms) {
        // Codes that write a phrase alike (the KOI-8 family, DOS and CP1125) are one phrase.
        for (const Phrase& q : phrases_)
            if (q.forms == forms) return;
        Phrase p;
        for (const auto& character : forms) {
            std::size_t least = SIZE_MAX, most = 0;
            for (const std::string& f : character) {
                least = std::min(least, f.size());
                most = std::max(most, f.size());
            }
            p.shortest += least;
            p.longest += most;
        }
        p.forms = std::move(forms);
        phrases_.push_back(std::move(p));
    }

    std::uint32_t keyAt(const std::uint8_t* p) const {
        if (gram_ == 2) return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
        const std::uint32_t v =
            static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
        return (v * 2654435761u) >> 16;
    }
    bool seen(std::uint32_t key) const { return (table_[key >> 6] >> (key & 63)) & 1; }

    // Every run of gram_ bytes that a match of `p` can hold: from each byte of each form on,
    // through the forms of the characters after it.
    void addGrams(const Phrase& p, std::size_t index) {
        std::uint8_t run[3];
        auto walk = [&](auto& self, std::size_t k, std::size_t depth) -> void {
            if (depth == gram_) {
                const std::uint32_t key = keyAt(run);
                table_[key >> 6] |= std::uint64_t{1} << (key & 63);
                masks_[key] |= std::uint64_t{1} << index;
                return;
            }
            if (k >= p.forms.size()) return;
            for (const std::string& f : p.forms[k]) {
                std::size_t d = depth;
                for (std::size_t b = 0; b < f.size() && d < gram_; ++b)
                    run[d++] = static_cast<std::uint8_t>(f[b]);
                self(self, k + 1, d);
            }
        };
        for (std::size_t k = 0; k < p.forms.size(); ++k)
            for (const std::string& f : p.forms[k])
                for (std::size_t start = 0; start < f.size(); ++start) {
                    std::size_t d = 0;
                    for (std::size_t b = start; b < f.size() && d < gram_; ++b)
                        run[d++] = static_cast<std::uint8_t>(f[b]);
                    walk(walk, k + 1, d);
                }
    }

    // A match of one of the phrases in `which` that holds the bytes at `at`.
    bool verifyAround(std::span<const std::uint8_t> bytes, std::size_t at,
                      std::uint64_t which) const {
        for (; which != 0; which &= which - 1) {
            const Phrase& p = phrases_[static_cast<std::size_t>(std::countr_zero(which))];
            const std::size_t back = p.longest > gram_ ? p.longest - gram_ : 0;
            for (std::size_t s = at > back ? at - back : 0; s <= at; ++s)
                if (matchesAt(p, bytes, s)) return true;
        }
        return false;
    }

    static bool matchesAt(const Phrase& p, std::span<const std::uint8_t> bytes, std::size_t s) {
        auto from = [&](auto& self, std::size_t k, std::size_t i) -> bool {
            if (k == p.forms.size()) return true;
            for (const std::string& f : p.forms[k]) {
                if (i + f.size() > bytes.size() ||
                    std::memcmp(bytes.data() + i, f.data(), f.size()) != 0)
                    continue;
                if (self(self, k + 1, i + f.size())) return true;
            }
            return false;
        };
        return from(from, 0, s);
    }

    std::vector<Phrase> phrases_;
    bool usable_ = false;
    std::size_t gram_ = 2, stride_ = 1;
    std::array<std::uint64_t, 1024> table_{};
    std::vector<std::uint64_t> masks_;  // by key: the phrases a run of that key is part of
};

// The text view of a search: each line the read gives is looked at at once and kept only when
// it holds a pattern.
class FoundLines : public TextLines {
  public:
    FoundLines(const SearchSettings& s, FileSearch& result) : s_(s), result_(result) {
        for (const FindSettings& p : s.patterns) finders_.push_back(std::make_unique<LineFinder>(p));
    }

    // Set once the first line found is enough.
    bool done() const { return s_.firstOnly && result_.matches > 0; }

    std::int64_t count() const override { return count_; }
    void appendLine(LineText text) override {
        ++count_;
        if (done()) return;
        for (const auto& finder : finders_) {
            if (finder->find(text) == std::string_view::npos) continue;
            ++result_.matches;
            if (s_.keepLines)
                result_.lines.push_back({count_, std::string(text.bytes()), text.form()});
            return;
        }
    }
    // A read that finds the file is no text drops what it gave.
    void clear() override {
        count_ = 0;
        result_.matches = 0;
        result_.lines.clear();
    }
    void markSelected(std::int64_t) override {}
    LineText lineText(std::int64_t) const override { return {}; }
    void replaceLine(std::int64_t, LineText) override {}
    void remove(std::int64_t) override {}
    std::int64_t removeSelected() override { return 0; }
    bool isSelected(std::int64_t) const override { return false; }

  private:
    const SearchSettings& s_;
    FileSearch& result_;
    std::vector<std::unique_ptr<LineFinder>> finders_;
    std::int64_t count_ = 0;
};

// The hex view nobody looks at: its rows are let go of every few MiB.
class UnseenHex : public HexDump {
  public:
    HexRows& rows() override { return rows_; }
    const HexRows& rows() const override { return rows_; }
    std::int64_t count() const override { return rows_.rowCount(); }
    void clear() override { rows_.clearAddedRows(); }

    // As the read goes on. The row being built stays, with at least its last 4 bytes, which a
    // UTF-8 or UTF-16 read may still mark after it ended a line.
    void keepSmall() {
        const std::int64_t at = rows_.dumpPosition();
        if (at - clearedAt_ < (4 << 20) || (at % 16 != 0 && at % 16 < 4)) return;
        rows_.clearAddedRows();
        clearedAt_ = at;
    }

  private:
    HexRows rows_;
    std::int64_t clearedAt_ = 0;
};

struct Stopped {};

class SearchProgress : public ReadProgress {
  public:
    SearchProgress(const std::atomic<bool>* cancel, UnseenHex& hex, const FoundLines& lines)
        : cancel_(cancel), hex_(hex), lines_(lines) {}
    void started(std::int64_t, std::int64_t) override {}
    void reached(std::int64_t) override {
        hex_.keepSmall();
        if (lines_.done() || (cancel_ && cancel_->load(std::memory_order_relaxed))) throw Stopped{};
    }
    void certainlyText() override {}

  private:
    const std::atomic<bool>* cancel_;
    UnseenHex& hex_;
    const FoundLines& lines_;
};

bool AllAscii(std::span<const std::uint8_t> bytes) {
    std::uint8_t any = 0;
    for (std::uint8_t b : bytes) any |= b;
    return any < 0x80;
}

// Whether a CR stands anywhere but before a line's LF.
bool HasLoneCr(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while ((p = static_cast<const std::uint8_t*>(std::memchr(p, '\r', end - p)))) {
        ++p;
        // CR LF, also in UTF-16 (0D 00 0A 00, 00 0D 00 0A), ends a line.
        const bool lineEnd = p < end && (*p == '\n' || (*p == 0 && p + 1 < end && p[1] == '\n'));
        if (!lineEnd) return true;
    }
    return false;
}

// Whether the bytes of a regular file may hold a phrase: its mapping, or its bytes read into a
// buffer each thread keeps (a small file is not mapped). None for a stream, whose bytes can be
// read once, or a file that cannot be opened (the read says why).
std::optional<bool> FileMayHold(FileSystem& files, const std::string& path,
                                const PhraseFilter& filter, bool& headIsAscii) {
    std::unique_ptr<InputFile> input = files.openForReading(path);
    if (!input) return std::nullopt;
    const std::int64_t size = input->size();
    if (size <= 0) return std::nullopt;
    std::span<const std::uint8_t> bytes;
    std::shared_ptr<const MappedFile> map = input->map();
    thread_local std::vector<std::uint8_t> buffer;
    if (map) {
        bytes = {map->data(), map->size()};
    } else {
        buffer.resize(static_cast<std::size_t>(size) + 1);
        std::size_t got = 0;
        while (got < buffer.size()) {
            const std::size_t n = input->readBlock(buffer.data() + got, buffer.size() - got);
            if (n == 0) break;
            got += n;
        }
        // A file that grew meanwhile is read as the read finds it.
        if (got > static_cast<std::size_t>(size)) return std::nullopt;
        bytes = {buffer.data(), got};
    }
    if (filter.mayHold(bytes)) return true;
    // The read drops a CR that ends no line from inside the line: the bytes either side of it
    // meet in the text, as they do not in the file.
    if (HasLoneCr(bytes)) return std::nullopt;
    headIsAscii = AllAscii(bytes.first(std::min(bytes.size(), kDetectBytes)));
    return false;
}

}  // namespace


bool BytesMayHold(const SearchSettings& settings, std::span<const std::uint8_t> bytes) {
    const PhraseFilter filter(settings);
    return !filter.usable() || filter.mayHold(bytes);
}

FileSearch SearchFile(FileSystem& files, const std::string& path, const SearchSettings& s,
                      const LetterReader* letters, const std::atomic<bool>* cancel) {
    FileSearch r;
    const bool unpacked = s.unpacking != Unpacking::None;
    // Before anything is read: a file whose bytes hold the phrase in no code that can be read.
    std::optional<bool> mayHold;
    bool headIsAscii = false;
    if (!unpacked) {
        const PhraseFilter filter(s);
        if (filter.usable()) mayHold = FileMayHold(files, path, filter, headIsAscii);
    }
    // With no code given, the detector may yet choose the transliteration, which the filter
    // does not see; it does so only for a head without a byte above 0x7F.
    if (mayHold == false && (s.code || !headIsAscii)) return r;

    FirstBlockFiles first(files);
    errno = 0;
    if (!first.takeFirstBlock(path, kDetectBytes)) {
        r.status = SearchStatus::CannotOpen;
        r.reason = std::strerror(errno != 0 ? errno : ENOENT);
        return r;
    }
    if (first.firstBlock().empty()) {
        r.status = SearchStatus::Empty;
        return r;
    }
    ReadSettings read;
    read.path = path;
    read.unpacking = s.unpacking;
    read.rules = s.rules;
    read.trustCharset = s.trustCharset;
    read.statistics = false;
    read.preferredForm = s.preferredForm;
    if (s.code) {
        read.code = *s.code;
    } else {
        const Detection found = DetectCode(first.firstBlock());
        if (found.binary()) {
            r.status = SearchStatus::NotText;
            return r;
        }
        read.code = found.readCode();
        // Only a reading the filter does not see can hold what its bytes do not.
        if (mayHold == false && read.code != Code::Latin) return r;
        r.detected = true;
        r.certain = found.certain;
        if (const Candidate* next = found.runnerUp()) r.runnerUp = next->name();
        if (s.byLines && s.unpacking != Unpacking::Mail &&
            LineCodesApply(first.firstBlock(), found)) {
            std::optional<LineCodes> lines;
            if (first.size() >= 0) {
                lines = DetectFileLineCodes(files, path, s.unpacking);
            } else if (!unpacked) {
                first.takeRest();
                lines = DetectLineCodes(first.firstBlock());
            }
            if (lines && lines->mixed()) {
                read.lineCodes = lines->runs;
                read.code = lines->runs.front().code;
                r.runs = lines->runs;
            }
        }
    }
    r.code = read.code;
    r.read = true;

    FoundLines lines(s, r);
    UnseenHex hex;
    SearchProgress progress(cancel, hex, lines);
    ReadSinks sinks{lines, hex, progress, letters};
    BlockFile block(first);
    ReadResult got;
    try {
        got = ReadText(block, read, sinks);
    } catch (const Stopped&) {
        if (!lines.done()) {
            r.status = SearchStatus::Cancelled;
            r.lines.clear();
        }
        return r;
    }
    switch (got.status) {
        case ReadStatus::CannotOpen:
            r.status = SearchStatus::CannotOpen;
            r.reason = got.reason;
            return r;
        case ReadStatus::Empty:
            r.status = SearchStatus::Empty;
            return r;
        case ReadStatus::NoByteOrderMark:
        case ReadStatus::NotMail:
            r.status = SearchStatus::NotReadable;
            return r;
        case ReadStatus::NotText:
            r.status = SearchStatus::NotText;
            r.matches = 0;
            r.lines.clear();
            return r;
        case ReadStatus::Completed:
            break;
    }
    r.losses = std::move(got.losses);
    r.cutShort = got.cutShort;
    return r;
}

}  // namespace engine
