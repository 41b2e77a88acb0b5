#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/frame_info.h"

namespace platform {

// A message a page posted to a registered handler name. The body is the posted
// value as JSON: a string, an object, or any other JSON value.
struct ScriptMessage {
    std::string name;
    nlohmann::json body;
    // The frame that posted. Absent only on a runtime that cannot tell frames
    // apart (its user content controller says so); on one that can, a message
    // without its frame is not to be trusted.
    std::optional<FrameInfo> frameInfo;
};

}  // namespace platform
