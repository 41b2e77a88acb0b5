#pragma once

#include <optional>
#include <string>

namespace linuxrt {

// The folder this program was started from, in the build tree as installed:
// the window and its push agent lie side by side. Absent without /proc.
std::optional<std::string> programDirectory();

}  // namespace linuxrt
