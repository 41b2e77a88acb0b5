#pragma once

#include <gio/gio.h>

#include <string>
#include <utility>
#include <vector>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {

// Starts `command` with these variables added to this process's environment,
// its output this process's; reaped whenever it ends. Empty when it could
// not start, with the reason in `error`.
GObjectPtr<GSubprocess> startProgram(const std::vector<std::string>& command,
                                     const std::vector<std::pair<std::string, std::string>>& environment,
                                     std::string& error);

}  // namespace linuxrt
