// A letter: the file taken whole, then its lines made by the letter reader.

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "letter_reader.h"
#include "letter_text.h"
#include "reader.h"

namespace engine::reading {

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

namespace {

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

}  // namespace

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

}  // namespace engine::reading
