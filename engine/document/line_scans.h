#pragma once
// The byte scans the read's loops share: line ends, plain ASCII and two-byte UTF-8 runs found a
// vector at a time, well-formed sequences, mail header keys, ill-formed pieces told by their bytes.

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "detect_code.h"
#include "utf8_counts.h"
#include "utf_decoders.h"

namespace engine::reading {

// The last n bytes that went into `recent` (shifted in one by one), as an ill-formed piece is
// told.
inline char32_t LastBytes(std::uint32_t recent, int n) {
    std::uint8_t bytes[3] = {};
    n = std::min(n, 3);
    for (int k = 0; k < n; ++k) bytes[k] = static_cast<std::uint8_t>(recent >> (8 * (n - 1 - k)));
    return IllFormedBytes(bytes, static_cast<std::size_t>(n));
}

// "CHARSET", "CONTENT-T", "MIME-VERS" or "UUENCODE" anywhere, with a-z taken as capitals.
inline bool IsHeaderLine(std::string_view line) {
    // An empty line of the true rules may have no storage yet, and memchr must not see null.
    if (line.empty()) return false;
    // Every key holds an E: most lines of Russian text have none and need no closer look.
    if (!std::memchr(line.data(), 'E', line.size()) && !std::memchr(line.data(), 'e', line.size()))
        return false;
    static constexpr std::string_view keys[] = {"CHARSET", "CONTENT-T", "MIME-VERS", "UUENCODE"};
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; };
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = upper(line[i]);
        if (c != 'C' && c != 'M' && c != 'U') continue;
        for (auto key : keys) {
            if (key[0] != c || line.size() - i < key.size()) continue;
            std::size_t j = 1;
            while (j < key.size() && upper(line[i + j]) == key[j]) ++j;
            if (j == key.size()) return true;
        }
    }
    return false;
}

// The first CR or LF from p on, or end. SSE2, which every x86-64 has.
inline const std::uint8_t* NextLineByte(const std::uint8_t* p, const std::uint8_t* end) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
        if (hits) return p + __builtin_ctz(hits);
    }
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}

// The characters of a line: its bytes, less those that continue a UTF-8 character.
inline std::int64_t LineCharacters(std::string_view line, bool utf8) {
    return static_cast<std::int64_t>(utf8 ? CountUtf8(line).characters : line.size());
}

// The length of the well-formed UTF-8 sequence that starts at p with a byte from 0x80 up; 0 when
// it is ill-formed or cut short by `end`.
inline std::size_t WellFormedLength(const std::uint8_t* p, const std::uint8_t* end) {
    const std::uint8_t b = p[0];
    auto follows = [&](std::size_t k, std::uint8_t low = 0x80, std::uint8_t high = 0xBF) {
        return end - p > static_cast<std::ptrdiff_t>(k) && p[k] >= low && p[k] <= high;
    };
    if (b >= 0xC2 && b <= 0xDF) return follows(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const std::uint8_t low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const std::uint8_t low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

// How many of the 16 bytes at p, which start a character, are well-formed ASCII and two-byte
// characters up to the first LF or CR: 16 when all are, else the length of the prefix before
// the LF or CR when that prefix is, else 0. SSE2, which every x86-64 has; Russian text is
// almost all such characters.
inline std::size_t PlainUtf8Prefix(const std::uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto mask = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    const unsigned ends = mask(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
    const unsigned high = mask(v);
    const unsigned leads = mask(_mm_and_si128(
        _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xC2))), v),
        _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(0xDF))), v)));
    const unsigned continuing =
        mask(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))),
                            _mm_set1_epi8(static_cast<char>(0x80))));
    const unsigned limit = ends ? static_cast<unsigned>(__builtin_ctz(ends)) : 16;
    const unsigned within = (1u << limit) - 1;
    // Every byte above 0x7F is a lead of two bytes or the one after it; no lead is cut.
    const bool plain = ((high & ~(leads | continuing)) & within) == 0 &&
                       (continuing & within) == ((leads << 1) & within) &&
                       ((leads >> limit) & 1u) == 0 && (limit == 0 || ((leads >> (limit - 1)) & 1u) == 0);
    return plain ? limit : 0;
}

// Eight bytes of ASCII with no LF and no CR.
inline bool PlainAscii(const std::uint8_t* p) {
    constexpr std::uint64_t k01 = 0x0101010101010101ull, k80 = 0x8080808080808080ull;
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    auto hasZero = [](std::uint64_t x) { return ((x - k01) & ~x & k80) != 0; };
    return (w & k80) == 0 && !hasZero(w ^ (k01 * '\n')) && !hasZero(w ^ (k01 * '\r'));
}

// Control bytes of a block of a one-byte code or of UTF-8, for the text test.
inline std::int64_t StrayControls(const std::array<std::int64_t, 256>& counts) {
    std::int64_t n = 0;
    for (int b = 0; b < 0x20; ++b)
        if (IsStrayControl(static_cast<char32_t>(b))) n += counts[static_cast<std::size_t>(b)];
    return n;
}

}  // namespace engine::reading
