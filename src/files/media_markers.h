#pragma once

#include <array>
#include <string_view>

namespace media_markers {

// Texts whose presence anywhere in a file's name or path marks it as an image
// or a video, tested in this order and with letter case respected: "mov" and
// "MOV" both count, the upper-case forms of the others do not.
inline constexpr std::array<std::string_view, 13> kMarkers = {
    "jpeg", "jpg", "png", "gif", "wmv", "mkv", "avi", "mp4", "flv", "tp", "ts", "mov", "MOV",
};

bool containsMediaMarker(std::string_view text);

}  // namespace media_markers
