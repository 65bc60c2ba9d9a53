/*
 * Walks the HTML once from start to end and builds the plain text as it goes. At each position
 * run() picks a handler for a tag, an entity, raw script or style content, or an ordinary byte,
 * and the handler returns the position to go on from. The handlers share a stack of open hidden
 * elements, which mutes output while it is not empty, and two flags that delay blanks and line
 * breaks until it is known whether they are needed. Records of lost characters are carried over
 * with their offsets changed to fit the output.
 */
#include "html_text.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace mail {
namespace {

struct Entity {
    std::string_view name;
    char32_t character;
};

// The named entities that Russian letters of the time use; others stay as they are written.
constexpr Entity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},        {"quot", '"'},
    {"apos", '\''},    {"nbsp", 0x00A0},   {"laquo", 0x00AB},  {"raquo", 0x00BB},
    {"mdash", 0x2014}, {"ndash", 0x2013},  {"hellip", 0x2026}, {"copy", 0x00A9},
    {"reg", 0x00AE},   {"trade", 0x2122},  {"deg", 0x00B0},    {"plusmn", 0x00B1},
    {"sect", 0x00A7},  {"para", 0x00B6},   {"middot", 0x00B7}, {"bull", 0x2022},
    {"ldquo", 0x201C}, {"rdquo", 0x201D},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"bdquo", 0x201E}, {"sbquo", 0x201A},  {"euro", 0x20AC},   {"shy", 0x00AD},
    {"times", 0x00D7}, {"divide", 0x00F7}, {"le", 0x2264},     {"ge", 0x2265},
};

// Tags after which the text goes on in a new line.
constexpr std::string_view kBlocks[] = {"br", "p",  "div", "tr", "li",    "h1",         "h2",
                                        "h3", "h4", "h5",  "h6", "table", "blockquote", "pre",
                                        "hr", "ul", "ol",  "dl", "dt",    "dd"};
// Elements whose content is not text to show.
constexpr std::string_view kHidden[] = {"head", "script", "style", "title"};

// The cast to unsigned char is needed because bytes of UTF-8 letters may be negative as char,
// which std::tolower does not accept.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// ASCII blanks alone: a no-break space is kept as a character and not run together with others.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Good for one run() call, which moves the result out. It refers to the input without copying it,
// so the input must outlive it.
class Converter {
  public:
    explicit Converter(const Utf8Text& in) : in_(in), nextLost_(in.lost.begin()) {}

    Utf8Text run() {
        const std::string_view s = in_.bytes;
        std::size_t i = 0;
        while (i < s.size()) {
            // In head and title, tags are still read so that the end tag is found; in script and
            // style a "<" means nothing until their own end tag.
            if (!hidden_.empty() && (hidden_.back() == "script" || hidden_.back() == "style"))
                i = rawTextEnd(i);
            else if (s[i] == '<')
                i = tag(i);
            else if (s[i] == '&' && hidden_.empty())
                i = entity(i);
            else
                i = text(i);
        }
        // Ends the last line first, which drops a blank still pending, and then strips the line
        // ends, so the result does not end in one.
        endLine();
        while (!out_.bytes.empty() && out_.bytes.back() == '\n') out_.bytes.pop_back();
        return std::move(out_);
    }

  private:
    std::size_t text(std::size_t i) {
        const char c = in_.bytes[i];
        if (!hidden_.empty()) return i + 1;
        if (IsSpace(c)) {
            // A blank is only noted here and written before the next character. At the start of a
            // line it is dropped, so "a", three blanks and "b" give "a b".
            pendingSpace_ = lineStarted_;
            return i + 1;
        }
        flushSpace();
        // A loss stays with its character, which is kept as it came.
        while (nextLost_ != in_.lost.end() && nextLost_->offset < i) ++nextLost_;
        // The offset is taken after flushSpace(); before it, the record would point at the blank
        // and not at the character.
        if (nextLost_ != in_.lost.end() && nextLost_->offset == i)
            out_.lost.push_back({out_.bytes.size(), nextLost_->character, nextLost_->kind});
        out_.bytes += c;
        lineStarted_ = true;
        return i + 1;
    }

    std::size_t entity(std::size_t i) {
        const std::string_view s = in_.bytes;
        const std::size_t semicolon = s.find(';', i);
        // A name has at most 9 characters, so a number has at most 8 decimal or 7 hex digits and
        // cp cannot overflow. What is not an entity goes to text(), which takes the "&" alone; the
        // rest follows as ordinary text.
        if (semicolon == std::string_view::npos || semicolon - i > 10) return text(i);
        const std::string_view name = s.substr(i + 1, semicolon - i - 1);
        char32_t cp = 0;
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            if (digits.empty()) return text(i);
            for (char d : digits) {
                const int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(d))
                                  ? std::tolower(static_cast<unsigned char>(d)) - 'a' + 10
                                  : -1;
                if (v < 0) return text(i);
                // "&#1071;" goes 1, 10, 107, 1071, and "&#x42F;" goes 4, 66, 1071: both give
                // U+042F.
                cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(v);
            }
        } else {
            auto e = std::find_if(std::begin(kEntities), std::end(kEntities),
                                  [&](const Entity& x) { return x.name == name; });
            if (e == std::end(kEntities)) return text(i);
            cp = e->character;
        }
        flushSpace();
        out_.put(cp);
        lineStarted_ = true;
        return semicolon + 1;
    }

    // A script or a style is raw text up to its end tag: a "<" in it starts no tag.
    std::size_t rawTextEnd(std::size_t i) {
        // The stacked names are lower case already, so sameLetter lowers just the letter from the
        // text. The match is a prefix: at "</scripts>" tag() leaves the stack alone and the search
        // goes on behind it.
        const std::string endTag = "</" + hidden_.back();
        auto sameLetter = [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        };
        auto end = std::search(in_.bytes.begin() + static_cast<std::ptrdiff_t>(i), in_.bytes.end(),
                               endTag.begin(), endTag.end(), sameLetter);
        if (end == in_.bytes.end()) return in_.bytes.size();
        return tag(static_cast<std::size_t>(end - in_.bytes.begin()));
    }

    std::size_t tag(std::size_t i) {
        const std::string_view s = in_.bytes;
        // Comments come first, since they may hold a ">" that would otherwise end the tag early.
        if (s.substr(i, 4) == "<!--") {
            const std::size_t end = s.find("-->", i + 4);
            return end == std::string_view::npos ? s.size() : end + 3;
        }
        const std::size_t end = s.find('>', i);
        if (end == std::string_view::npos) return s.size();
        std::string_view inside = s.substr(i + 1, end - i - 1);
        const bool closing = !inside.empty() && inside[0] == '/';
        if (closing) inside.remove_prefix(1);
        std::size_t nameEnd = 0;
        // The name ends at the first character that is no letter or digit, so "br/" and "br
        // clear=all" both give "br". A doctype gives an empty name, which is in neither list.
        while (nameEnd < inside.size() && std::isalnum(static_cast<unsigned char>(inside[nameEnd])))
            ++nameEnd;
        const std::string name = Lower(inside.substr(0, nameEnd));
        if (std::find(std::begin(kHidden), std::end(kHidden), name) != std::end(kHidden)) {
            // An end tag also closes whatever was opened inside its element: with head and title
            // open, "</head>" removes both. One that matches nothing open is ignored.
            if (!closing)
                hidden_.push_back(name);
            else if (auto it = std::find(hidden_.rbegin(), hidden_.rend(), name);
                     it != hidden_.rend())
                hidden_.erase(std::next(it).base(), hidden_.end());
        }
        // Start and end tags both break the line, so "a<p>b</p>c" gives three lines.
        if (std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks)) endLine();
        return end + 1;
    }

    // Since a pending blank survives inline tags, "a <b>b</b>" keeps its space.
    void flushSpace() {
        if (pendingSpace_) out_.bytes += ' ';
        pendingSpace_ = false;
    }
    // Blocks in a row make one line break, not empty lines.
    void endLine() {
        pendingSpace_ = false;
        if (!lineStarted_) return;
        out_.bytes += '\n';
        lineStarted_ = false;
    }

    const Utf8Text& in_;
    // Moves forward only, which relies on the records being in order of offset.
    std::vector<engine::LostCharacter>::const_iterator nextLost_;
    Utf8Text out_;
    // Open hidden elements, outermost first, in lower case.
    std::vector<std::string> hidden_;
    // Whether the current line has a character yet; pendingSpace_ can be set only while this is
    // true.
    bool lineStarted_ = false;
    bool pendingSpace_ = false;
};

}  // namespace

Utf8Text HtmlToText(const Utf8Text& html) {
    return Converter(html).run();
}

}  // namespace mail
