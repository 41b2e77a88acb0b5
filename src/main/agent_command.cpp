#include "main/agent_command.h"

#include <glib.h>

#include "app/build_settings.h"
#include "linux/base/broker_address.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

constexpr double kDefaultRetryAfter = 2.0;

std::string inDirectory(const std::string& dir, const char* name) {
    GCharPtr path(g_build_filename(dir.c_str(), name, nullptr));
    return path.get();
}

// The run's own brokers, which may carry a user or password: a command line
// never names them, and the window's command then runs on the build's.
bool ownBrokersWithCredentials(const RunOptions& options) {
    return options.pushBroker != build_settings::kPushBroker &&
           BrokerAddress::listMayHoldCredentials(options.pushBroker);
}

}  // namespace

std::vector<std::string> windowCommand(const RunOptions& options, const std::string& programDir) {
    // Every option as this run read it; they were checked then.
    std::vector<std::string> command{inDirectory(programDir, "vantorell-app"), "--base-url", options.settings.baseURL,
                                     "--cookie-domain", options.settings.cookieDomain};
    if (options.dataDir) command.insert(command.end(), {"--data-dir", *options.dataDir});
    if (options.pushBroker != build_settings::kPushBroker && !ownBrokersWithCredentials(options)) {
        command.insert(command.end(), {"--push-broker", options.pushBroker});
    }
    if (options.firstRetryDelay != kDefaultRetryAfter) {
        char buffer[G_ASCII_DTOSTR_BUF_SIZE];
        command.insert(command.end(),
                       {"--retry-after", g_ascii_dtostr(buffer, sizeof buffer, options.firstRetryDelay)});
    }
    if (options.softwareRendering) command.emplace_back("--software-rendering");
    if (options.lean) command.emplace_back("--lean");
    return command;
}

std::vector<std::string> agentCommand(const RunOptions& options, const std::string& programDir) {
    std::vector<std::string> command{inDirectory(programDir, "vantorell-push-agent")};
    if (options.dataDir) command.insert(command.end(), {"--data-dir", *options.dataDir});
    command.emplace_back("--");
    const auto window = windowCommand(options, programDir);
    command.insert(command.end(), window.begin(), window.end());
    return command;
}

std::vector<std::string> loginCommand(const RunOptions& options, const std::string& programDir, bool& passwordLeftOut) {
    // The window's command already leaves such a list out; the login entry
    // says so, since at login no environment of the run's carries it.
    std::vector<std::string> command = windowCommand(options, programDir);
    passwordLeftOut = ownBrokersWithCredentials(options);
    command.emplace_back("--background");
    return command;
}

}  // namespace linuxrt
