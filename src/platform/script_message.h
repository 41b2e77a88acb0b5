#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace platform {

// A message a page posted to a registered handler name. The body is the posted
// value as JSON: a string, an object, or any other JSON value.
struct ScriptMessage {
    std::string name;
    nlohmann::json body;
};

}  // namespace platform
