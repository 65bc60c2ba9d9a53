#include "header_text.h"

#include <glib.h>

#include <string>
#include <vector>

namespace mail {
namespace {

using engine::LossKind;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

bool SameCharset(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// =?charset?B|Q?text?=, found at `from`; the charset without an RFC 2231 language.
struct EncodedWord {
    std::string_view charset;
    char encoding = 'B';
    std::string_view text;
    std::size_t end = 0;  // just past "?="
};

// Each search stops at the next "?" (or blank), so that a field of many "=?" that never close
// is read in linear time.
bool ParseEncodedWord(std::string_view v, std::size_t from, EncodedWord& w) {
    if (v.compare(from, 2, "=?") != 0) return false;
    const std::size_t charsetEnd = v.find('?', from + 2);
    if (charsetEnd == std::string_view::npos || charsetEnd == from + 2) return false;
    if (charsetEnd + 2 >= v.size() || v[charsetEnd + 2] != '?') return false;
    const char encoding = static_cast<char>(Lower(v[charsetEnd + 1]) - 0x20);
    if (encoding != 'B' && encoding != 'Q') return false;
    const std::size_t textStart = charsetEnd + 3;
    // The text holds neither "?" nor a blank: the first of them must begin "?=".
    const std::size_t textEnd = v.find_first_of(" \t?", textStart);
    if (textEnd == std::string_view::npos || v.compare(textEnd, 2, "?=") != 0) return false;
    std::string_view charset = v.substr(from + 2, charsetEnd - from - 2);
    std::string_view text = v.substr(textStart, textEnd - textStart);
    for (char c : charset)
        if (IsBlank(c) || c == '"') return false;
    charset = charset.substr(0, charset.find('*'));
    w = {charset, encoding, text, textEnd + 2};
    return true;
}

// What a read of header bytes builds: runs of one charset's bytes, decoded when the charset
// changes, and "?" for what no charset can read.
class HeaderBuilder {
  public:
    HeaderBuilder(std::string_view fallbackCharset, engine::Code withoutCharset)
        : fallback_(fallbackCharset), without_(withoutCharset) {}

    // Eight-bit bytes outside encoded words: UTF-8 if they are that, else the fallback.
    void raw(std::string_view bytes) {
        flush();
        while (!bytes.empty()) {
            const std::size_t nul = bytes.find('\0');
            const std::string_view piece = bytes.substr(0, nul);
            if (g_utf8_validate_len(piece.data(), piece.size(), nullptr))
                text_.bytes += piece;
            else
                append(DecodePart(piece, fallback_, without_));
            if (nul == std::string_view::npos) break;
            // A NUL ends a C string, and so the field in many readers: it is told, not kept.
            text_.putLost(0, LossKind::IllFormed);
            bytes.remove_prefix(nul + 1);
        }
    }

    void word(const EncodedWord& w) {
        if (!SameCharset(w.charset, charset_)) flush();
        charset_ = w.charset;
        if (w.encoding == 'Q') {
            for (std::size_t i = 0; i < w.text.size(); ++i) {
                const char c = w.text[i];
                int hi, lo;
                if (c == '_') {
                    run_ += ' ';
                } else if (c == '=' && i + 2 < w.text.size() &&
                           (hi = HexValue(w.text[i + 1])) >= 0 &&
                           (lo = HexValue(w.text[i + 2])) >= 0) {
                    run_ += static_cast<char>(hi * 16 + lo);
                    i += 2;
                } else {
                    run_ += c;
                }
            }
            return;
        }
        unsigned bits = 0;
        int count = 0;
        std::string bad;  // what is no Base64: passed over, and told after the word's text
        for (char c : w.text) {
            if (c == '=') break;  // the padding ends the bytes
            const int v = Base64Value(c);
            if (v < 0) {
                bad += c;
                continue;
            }
            bits = (bits << 6) | static_cast<unsigned>(v);
            if (++count == 4) {
                run_ += static_cast<char>(bits >> 16);
                run_ += static_cast<char>(bits >> 8);
                run_ += static_cast<char>(bits);
                bits = 0;
                count = 0;
            }
        }
        // Padding left out is forgiven; a lone sixth of a byte's bits is no byte.
        if (count == 2) {
            run_ += static_cast<char>(bits >> 4);
        } else if (count == 3) {
            run_ += static_cast<char>(bits >> 10);
            run_ += static_cast<char>(bits >> 2);
        } else if (count == 1) {
            bad += w.text[w.text.find_last_not_of('=')];
        }
        if (!bad.empty()) {
            flush();
            for (char c : bad) text_.putLost(static_cast<std::uint8_t>(c), LossKind::IllFormed);
        }
    }

    Utf8Text finish() {
        flush();
        return std::move(text_);
    }

  private:
    void flush() {
        if (!run_.empty()) append(DecodePart(run_, charset_, without_));
        run_.clear();
        charset_ = {};
    }
    void append(const Utf8Text& t) {
        for (auto lost : t.lost) {
            lost.offset += text_.bytes.size();
            text_.lost.push_back(lost);
        }
        text_.bytes += t.bytes;
    }

    std::string fallback_;
    engine::Code without_;
    Utf8Text text_;
    std::string run_;  // the bytes of adjacent encoded words of one charset
    std::string_view charset_;
};

Utf8Text Decode(std::string_view v, std::string_view fallbackCharset, engine::Code withoutCharset) {
    HeaderBuilder out(fallbackCharset, withoutCharset);
    std::size_t literal = 0;  // where the text not yet given starts
    bool afterWord = false;
    for (std::size_t i = v.find("=?"); i != std::string_view::npos; i = v.find("=?", i)) {
        EncodedWord w;
        if (!ParseEncodedWord(v, i, w)) {
            i += 2;
            continue;
        }
        const std::string_view between = v.substr(literal, i - literal);
        // Blanks between two encoded words are no text.
        const bool blank = between.find_first_not_of(" \t") == std::string_view::npos;
        if (!(afterWord && blank)) out.raw(between);
        out.word(w);
        afterWord = true;
        literal = i = w.end;
    }
    out.raw(v.substr(literal));
    return out.finish();
}

}  // namespace

Utf8Text DecodeHeaderValue(std::string_view raw, std::string_view fallbackCharset,
                           engine::Code withoutCharset) {
    // Unfolded: the line ends go, the blanks that began the next line stay.
    std::string v;
    v.reserve(raw.size());
    for (char c : raw)
        if (c != '\r' && c != '\n') v += c;
    const std::size_t first = v.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    v.erase(0, first);
    v.erase(v.find_last_not_of(" \t") + 1);
    return Decode(v, fallbackCharset, withoutCharset);
}

bool EncodedParameter(std::string_view raw, std::string_view name, std::string_view fallbackCharset,
                      engine::Code withoutCharset, Utf8Text& out) {
    // ; name = "value" — the name whole, not the tail of a longer one.
    for (std::size_t at = raw.find(';'); at != std::string_view::npos; at = raw.find(';', at + 1)) {
        std::size_t p = at + 1;
        while (p < raw.size() && (IsBlank(raw[p]) || raw[p] == '\r' || raw[p] == '\n')) ++p;
        if (raw.size() - p < name.size() || !SameCharset(raw.substr(p, name.size()), name))
            continue;
        p += name.size();
        while (p < raw.size() && IsBlank(raw[p])) ++p;
        if (p >= raw.size() || raw[p] != '=') continue;
        ++p;
        while (p < raw.size() && IsBlank(raw[p])) ++p;
        if (p >= raw.size()) return false;
        std::string value;
        if (raw[p] == '"') {
            for (++p; p < raw.size() && raw[p] != '"'; ++p) {
                if (raw[p] == '\\' && p + 1 < raw.size()) ++p;
                value += raw[p];
            }
        } else {  // unquoted, as many mailers write encoded words
            for (; p < raw.size() && raw[p] != ';' && !IsBlank(raw[p]) && raw[p] != '\r' &&
                   raw[p] != '\n';
                 ++p)
                value += raw[p];
        }
        if (value.find("=?") == std::string::npos) return false;
        out = DecodeHeaderValue(value, fallbackCharset, withoutCharset);
        return true;
    }
    return false;
}

}  // namespace mail
