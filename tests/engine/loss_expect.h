#pragma once
// Comparing two loss reports in the engine tests: the kinds by name, so that a new kind cannot be
// left out unseen, and the characters by number.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "losses.h"

namespace engine {

inline constexpr std::array<const char*, kLossKinds> kLossKindNames = {
    "no equivalent", "undefined", "ill-formed", "box drawing", "Yo written as Ye", "replaced",
    "changed by the classic rules"};

inline const char* NameOf(LossKind kind) {
    return kLossKindNames[static_cast<std::size_t>(kind)];
}

inline std::string U(char32_t cp) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
    return hex;
}

// The places kept: line, column, character and kind of each.
inline void ExpectSamePlaces(const LossReport& got, const LossReport& want) {
    ASSERT_EQ(got.first.size(), want.first.size());
    for (std::size_t k = 0; k < got.first.size(); ++k) {
        SCOPED_TRACE("loss place " + std::to_string(k));
        EXPECT_EQ(got.first[k].line, want.first[k].line);
        EXPECT_EQ(got.first[k].column, want.first[k].column);
        EXPECT_EQ(U(got.first[k].character), U(want.first[k].character));
        EXPECT_STREQ(NameOf(got.first[k].kind), NameOf(want.first[k].kind));
    }
}

// The counts of every kind and the places kept.
inline void ExpectSameLosses(const LossReport& got, const LossReport& want) {
    for (std::size_t k = 0; k < kLossKinds; ++k)
        EXPECT_EQ(got.counts[k], want.counts[k]) << kLossKindNames[k];
    ExpectSamePlaces(got, want);
}

}  // namespace engine
