#pragma once

#include <string>
#include <vector>

#include "platform/linux/app/run_options.h"

namespace linuxrt {

// The window's program with the options of this run, as the push agent
// starts it again to open a notification's link (which it adds after "--").
std::vector<std::string> windowCommand(const RunOptions& options, const std::string& programDir);

// The push agent for this run: the same data dir and brokers, and the
// window's command after "--".
std::vector<std::string> agentCommand(const RunOptions& options, const std::string& programDir);

// Where this program lies; the agent lies beside it, in the build tree as installed.
std::string programDirectory();

}  // namespace linuxrt
