#pragma once
// A UTF-8 line's characters, sixteen bytes at a time (SSE2, which every x86-64 has): while a big
// file is read, every line is counted for the statistics' longest line and for the window's
// widest, and a byte at a time was a tenth of the read.

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {

struct Utf8Counts {
    std::size_t characters = 0;  // the bytes less those that continue a character
    // Characters a view gives two columns: CJK (U+3000-U+DFFF, lead bytes E3-ED) and those
    // beyond the BMP (mostly CJK and emoji).
    std::size_t wide = 0;
};

inline Utf8Counts CountUtf8(std::string_view line) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    std::size_t continuing = 0, wide = 0, k = 0;
    auto atLeast = [](__m128i v, int low) {
        return _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(low))), v);
    };
    // Each byte lane counts up to 255 blocks (a true compare is -1), then the lanes are summed.
    while (k + 16 <= n) {
        __m128i inContinuing = _mm_setzero_si128(), inWide = _mm_setzero_si128();
        for (int blocks = 0; blocks < 255 && k + 16 <= n; ++blocks, k += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
            inContinuing = _mm_sub_epi8(
                inContinuing, _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0))),
                                             _mm_set1_epi8(static_cast<char>(0x80))));
            inWide = _mm_sub_epi8(
                inWide, _mm_or_si128(_mm_andnot_si128(atLeast(v, 0xEE), atLeast(v, 0xE3)),
                                     atLeast(v, 0xF0)));
        }
        auto sum = [](__m128i lanes) {
            const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
            return static_cast<std::size_t>(_mm_cvtsi128_si32(halves)) +
                   static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
        };
        continuing += sum(inContinuing);
        wide += sum(inWide);
    }
    for (; k < n; ++k) {
        const unsigned char b = p[k];
        continuing += (b & 0xC0) == 0x80;
        wide += (b >= 0xE3 && b <= 0xED) || b >= 0xF0;
    }
    return {n - continuing, wide};
}

}  // namespace engine
