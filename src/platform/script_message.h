#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/url.h"

namespace platform {

// A message a page posted to a registered handler name. The body is the posted
// value as JSON: a string, an object, or any other JSON value.
struct ScriptMessage {
    std::string name;
    nlohmann::json body;
    // The URL of the document in the frame that posted, when the engine can
    // tell; absent when it cannot.
    std::optional<URL> frameURL;
    bool isMainFrame = true;
};

}  // namespace platform
