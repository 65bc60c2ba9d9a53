#pragma once
// The tests' lists of codes, taken from the table of codes so that a new row is tested by itself:
// each with the name glibc iconv knows it by.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "codes.h"

namespace engine::testing {

struct UnicodeCode {
    Code code;
    const char* iconvName;
};

inline void PrintTo(const UnicodeCode& c, std::ostream* os) {
    *os << c.iconvName;
}

// A test parameter's name: the code's name in the table.
inline std::string CodeParamName(const ::testing::TestParamInfo<UnicodeCode>& info) {
    return std::string(CodeOf(info.param.code).name);
}

// The one-byte codes glibc knows; `laterOnly`: only those read and written by their characters
// in the classic rules too (the first codes' classic rules flatten Ё).
inline std::vector<UnicodeCode> OneByteIconvCodes(bool laterOnly = false) {
    std::vector<UnicodeCode> out;
    for (const CodeInfo& c : AllCodes())
        if (c.decoding == Decoding::Bytes && !c.iconvName.empty() &&
            (!laterOnly || c.afterSeparator))
            out.push_back({c.id, c.iconvName.data()});
    return out;
}

}  // namespace engine::testing
