#pragma once
// Captions and hints of the menu items that the engine names in its texts and file names.

#include <string>
#include <string_view>

#include "cp1251.h"
#include "viewer_state.h"

namespace engine {

constexpr std::string_view ReadCodeCaption(ReadCode code) {
    switch (code) {
        case ReadCode::Windows:
            return "в коде Windows"_w;
        case ReadCode::Dos:
            return "в коде Dos"_w;
        case ReadCode::Koi8:
            return "в коде Koi-8"_w;
        case ReadCode::Latin:
            return "в латинице"_w;
        case ReadCode::Besm6:
            return "в коде ISO БЭСМ-6"_w;
    }
    return {};
}

constexpr std::string_view ReadCodeHint(ReadCode code) {
    switch (code) {
        case ReadCode::Windows:
            return "win";
        case ReadCode::Dos:
            return "dos";
        case ReadCode::Koi8:
            return "koi";
        case ReadCode::Latin:
            return "lat";
        case ReadCode::Besm6:
            return "besm";
    }
    return {};
}

constexpr std::string_view WriteCodeCaption(WriteCode code) {
    switch (code) {
        case WriteCode::Windows:
            return "в коде Windows"_w;
        case WriteCode::Dos:
            return "в коде Dos"_w;
        case WriteCode::Koi8:
            return "в коде Koi-8"_w;
        case WriteCode::Latin:
            return "латиницей"_w;
    }
    return {};
}

// The suffix that the write command gives the default output name.
constexpr std::string_view WriteCodeHint(WriteCode code) {
    switch (code) {
        case WriteCode::Windows:
            return "win";
        case WriteCode::Dos:
            return "dos";
        case WriteCode::Koi8:
            return "koi";
        case WriteCode::Latin:
            return "lat";
    }
    return {};
}

// A menu may have given a caption an access key; texts built from captions drop the first "&".
inline std::string StripFirstAmpersand(std::string_view caption) {
    std::string s(caption);
    if (auto pos = s.find('&'); pos != std::string::npos) s.erase(pos, 1);
    return s;
}

}  // namespace engine
