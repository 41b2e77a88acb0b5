#pragma once

#include <optional>
#include <string>
#include <vector>

namespace linuxrt {

// What one run of the push agent was asked to do.
struct PushAgentOptions {
    // The app's id; the agent's own name is derived from it and the data dir.
    std::string applicationId;
    // Absolute; as the window's --data-dir: the same device token, topics and broker session.
    std::optional<std::string> dataDir;
    std::string pushBroker;
    // The window's program and the options it runs with, to open a
    // notification's link in; without it, the vantorell-app beside the agent.
    std::vector<std::string> appCommand;
};

// The app in the background: the one connection to the push broker for a
// member and data dir, kept while the window is closed. It shows what
// arrives as notifications and opens the window on a notification's link;
// the window subscribes topics and ends it through its D-Bus interface
// (kr.vantorell.PushAgent on the agent's own name). Returns the exit status.
int runPushAgent(const PushAgentOptions& options);

}  // namespace linuxrt
