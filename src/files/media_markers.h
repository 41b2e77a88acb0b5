#pragma once

#include <array>
#include <string_view>

namespace media_markers {

// Texts whose presence anywhere in a file's name marks it as an image or a
// video, tested in this order and with letter case respected: "mov" and
// "MOV" both count, the upper-case forms of the others do not. Only a name
// that came from the page or the server is tested, never a path: the folders
// and prefixes the app adds (a home folder named "tsmith", the "tsp_" of an
// engine download) would make every file media.
inline constexpr std::array<std::string_view, 13> kMarkers = {
    "jpeg", "jpg", "png", "gif", "wmv", "mkv", "avi", "mp4", "flv", "tp", "ts", "mov", "MOV",
};

bool containsMediaMarker(std::string_view text);

}  // namespace media_markers
