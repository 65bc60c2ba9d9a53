#pragma once
// glibc iconv as the tests' cross-check of our own tables.

#include <iconv.h>

#include <optional>
#include <string>

namespace engine::testing {

// iconv over the whole input; nullopt when it cannot convert all of it. With //TRANSLIT in the C
// locale glibc puts "?" for what it has no stand-in for.
inline std::optional<std::string> Iconv(const char* from, const char* to, std::string in) {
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

}  // namespace engine::testing
