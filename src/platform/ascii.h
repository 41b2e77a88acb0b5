#pragma once

#include <string>
#include <string_view>

namespace platform {

// Schemes, host names and domains compare without regard to ASCII case,
// whatever the process's locale says about other letters.
inline std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace platform
