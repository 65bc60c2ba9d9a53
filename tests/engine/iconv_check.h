#pragma once
// glibc iconv as the tests' cross-check of our own tables.

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace engine::testing {

// glibc's iconv as it is.
inline std::optional<std::string> GlibcIconv(const char* from, const char* to, std::string in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(in.size() * 8 + 16, '\0');
    char* src = in.data();
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
              iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok || srcLeft != 0) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

// The one place where our table and glibc part: Mac Cyrillic's 0xFF is the euro sign in Apple's
// table since Mac OS 9 (and in the WHATWG standard and Python), glibc's MAC-CYRILLIC still has the
// currency sign of the older one. Every comparison with glibc goes through here, so that this
// difference is made once and nothing else can hide behind it.
inline constexpr std::string_view kMacCyrillic = "MAC-CYRILLIC";
inline constexpr unsigned char kMacEuroByte = 0xFF;

inline bool IsMacCyrillic(const char* name) {
    return std::string_view(name).substr(0, kMacCyrillic.size()) == kMacCyrillic;
}

// iconv over the whole input; nullopt when it cannot convert all of it. With //TRANSLIT in the C
// locale glibc puts "?" for what it has no stand-in for.
inline std::optional<std::string> Iconv(const char* from, const char* to, std::string in) {
    if (IsMacCyrillic(from) && !IsMacCyrillic(to)) {
        // Each 0xFF read as the euro sign.
        const auto euro = GlibcIconv("UTF-8", to, "\u20AC");
        std::string out;
        std::size_t start = 0;
        for (std::size_t ff; start <= in.size(); start = ff + 1) {
            ff = in.find(static_cast<char>(kMacEuroByte), start);
            if (ff == std::string::npos) ff = in.size();
            const auto piece = GlibcIconv(from, to, in.substr(start, ff - start));
            if (!piece) return std::nullopt;
            out += *piece;
            if (ff == in.size()) break;
            if (!euro) return std::nullopt;
            out += *euro;
        }
        return out;
    }
    if (IsMacCyrillic(to) && !IsMacCyrillic(from)) {
        // The euro sign written as 0xFF; the currency sign the table lacks.
        const auto ucs4 = GlibcIconv(from, "UCS-4BE", in);
        if (!ucs4) return std::nullopt;
        const bool translit = std::string_view(to).find("//TRANSLIT") != std::string_view::npos;
        std::string out, run;
        auto flush = [&] {
            const auto piece = GlibcIconv("UCS-4BE", to, run);
            run.clear();
            if (piece) out += *piece;
            return piece.has_value();
        };
        for (std::size_t k = 0; k + 4 <= ucs4->size(); k += 4) {
            const std::string c = ucs4->substr(k, 4);
            if (c != std::string("\0\0\x20\xAC", 4) && c != std::string("\0\0\0\xA4", 4)) {
                run += c;
                continue;
            }
            if (!flush()) return std::nullopt;
            if (c[3] == '\xAC') {
                out += static_cast<char>(kMacEuroByte);
            } else if (translit) {
                out += '?';
            } else {
                return std::nullopt;
            }
        }
        if (!flush()) return std::nullopt;
        return out;
    }
    return GlibcIconv(from, to, std::move(in));
}

}  // namespace engine::testing
