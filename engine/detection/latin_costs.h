// The detector's costs of a text of plain ASCII as English, as Russian in Latin letters and as
// BESM-6, by runs of four symbols.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace engine::latin {

struct LatinCosts {
    double english = 0;
    double translit = 0;  // with the margin, and English lines at their price
    double besm = 0;
};

// `counts`: how often each byte stands in `bytes`.
LatinCosts LatinCostsOf(std::span<const std::uint8_t> bytes,
                        const std::array<std::size_t, 256>& counts);

// Whether the transliteration and BESM-6 read the text as the same Russian letters, so that it is
// taken for the transliteration.
bool BesmReadsAsTranslit(std::span<const std::uint8_t> bytes);

// Builds the models now rather than at the first text.
void PrepareLatinModels();

}  // namespace engine::latin
