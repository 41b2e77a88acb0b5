/*
 * Searches a text for the markers, stopping at the first found: "clip.mp4" matches at "mp4".
 */
#include "files/media_markers.h"

#include <algorithm>

namespace media_markers {

bool containsMediaMarker(std::string_view text) {
    return std::any_of(kMarkers.begin(), kMarkers.end(),
                       [text](std::string_view marker) { return text.find(marker) != std::string_view::npos; });
}

}  // namespace media_markers
