#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/url.h"

namespace download_file_name {

// The part of `name` after its last "/", when that part can be one file name
// inside a directory: absent for "", "." and "..", and for text holding a NUL.
std::optional<std::string> lastComponent(std::string_view name);

// The file name a page or server name becomes: percent-decoded, then reduced
// to its last component. Absent when decoding fails or nothing usable is left.
std::optional<std::string> decodedFileName(std::string_view name);

// `fileName` (one component, from the functions above) inside `directory`.
platform::URL fileURLInDirectory(const platform::URL& directory, const std::string& fileName);

}  // namespace download_file_name
