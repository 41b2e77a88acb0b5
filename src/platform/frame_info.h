#pragma once

#include <optional>

#include "platform/url.h"

namespace platform {

// A frame of a page, as the engine describes the one that asked or posted.
struct FrameInfo {
    bool isMainFrame = true;
    // The address of the frame's document; absent when the engine sent one
    // that cannot be read as a URL.
    std::optional<URL> url;
};

}  // namespace platform
