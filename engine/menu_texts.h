#pragma once
// Captions and hints of the menu items that the engine names in its texts and file names.

#include <string>
#include <string_view>

#include "cp1251.h"
#include "viewer_state.h"

namespace engine {

namespace detail {
// Indexed by the enums' values, in their order.
inline constexpr std::string_view kReadCaptions[] = {
    "в коде Windows"_w, "в коде Dos"_w, "в коде Koi-8"_w, "в латинице"_w, "в коде ISO БЭСМ-6"_w};
inline constexpr std::string_view kReadHints[] = {"win", "dos", "koi", "lat", "besm"};
inline constexpr std::string_view kWriteCaptions[] = {"в коде Windows"_w, "в коде Dos"_w,
                                                      "в коде Koi-8"_w, "латиницей"_w};
inline constexpr std::string_view kWriteHints[] = {"win", "dos", "koi", "lat"};
}  // namespace detail

inline constexpr WriteCode kWriteCodes[] = {WriteCode::Windows, WriteCode::Dos, WriteCode::Koi8,
                                            WriteCode::Latin};

constexpr std::string_view ReadCodeCaption(ReadCode code) {
    return detail::kReadCaptions[static_cast<int>(code)];
}
constexpr std::string_view ReadCodeHint(ReadCode code) {
    return detail::kReadHints[static_cast<int>(code)];
}
constexpr std::string_view WriteCodeCaption(WriteCode code) {
    return detail::kWriteCaptions[static_cast<int>(code)];
}
// The suffix that the write command gives the default output name.
constexpr std::string_view WriteCodeHint(WriteCode code) {
    return detail::kWriteHints[static_cast<int>(code)];
}

// A menu may have given a caption an access key; texts built from captions drop the first "&".
inline std::string StripFirstAmpersand(std::string_view caption) {
    std::string s(caption);
    if (auto pos = s.find('&'); pos != std::string::npos) s.erase(pos, 1);
    return s;
}

}  // namespace engine
