#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main/run_options.h"
#include "platform/context.h"

namespace linuxrt {

struct CommandLine {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    RunOptions options;
    // The help text, or the one-line reason of a usage error.
    std::string text;
};

// Reads the process arguments over `built`, the options as the build fixed
// them (settings and push broker; no data dir, no screenshot). Nothing is
// started and nothing touched on disk.
CommandLine parseCommandLine(const std::vector<std::string>& arguments, const RunOptions& built);

// True for an absolute http or https URL the app can load.
bool isLoadableServiceURL(const std::string& text);

}  // namespace linuxrt
