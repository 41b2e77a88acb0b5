#include "main/agent_command.h"

#include <glib.h>

#include <algorithm>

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

}  // namespace

std::vector<std::string> windowCommand(const RunOptions& options, const std::string& programDir) {
    // Every option as this run read it; they were checked then.
    std::vector<std::string> command{inDirectory(programDir, "vantorell-app"), "--base-url", options.settings.baseURL,
                                     "--cookie-domain", options.settings.cookieDomain};
    if (options.dataDir) command.insert(command.end(), {"--data-dir", *options.dataDir});
    if (options.pushBroker != build_settings::kPushBroker) {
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
    std::vector<std::string> command = windowCommand(options, programDir);
    passwordLeftOut = false;
    const auto broker = std::find(command.begin(), command.end(), "--push-broker");
    if (broker != command.end()) {
        std::vector<BrokerAddress::ListError> errors;
        const auto brokers = BrokerAddress::parseList(options.pushBroker, errors);
        passwordLeftOut = std::any_of(brokers.begin(), brokers.end(),
                                      [](const BrokerAddress& address) { return address.password.has_value(); });
        if (passwordLeftOut) command.erase(broker, broker + 2);
    }
    command.emplace_back("--background");
    return command;
}

}  // namespace linuxrt
