#pragma once

#include <jsc/jsc.h>

#include <optional>

#include <nlohmann/json.hpp>

namespace linuxrt {

// A JavaScript value as JSON, the way the system reads posted message bodies
// and script results: a string, an array, an object, null, a number or a
// boolean. Absent for undefined and for what JSON cannot hold.
std::optional<nlohmann::json> jsonFromJSCValue(JSCValue* value);

}  // namespace linuxrt
