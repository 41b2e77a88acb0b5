#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "platform/log.h"
#include "platform/push_client.h"

namespace linuxrt {

// The window's push client: the connection to the broker is the push
// agent's (vantorell-push-agent), which outlives the window, so this client
// starts the agent and passes it the page's topics over D-Bus. The token is
// the device's, read from (or first made in) the data dir as the agent does.
class PushAgentClient final : public platform::PushClient {
public:
    struct Agent {
        // Its bus name and the object path of its interface.
        std::string busName;
        std::string objectPath;
        // How to start it (the window's own options after "--"), and what
        // it gets in its environment (its brokers: not for the command line,
        // which every user of the machine can read).
        std::vector<std::string> command;
        std::vector<std::pair<std::string, std::string>> environment;
    };

    PushAgentClient(platform::Log& log, const std::string& stateDir, Agent agent);
    ~PushAgentClient() override;
    PushAgentClient(const PushAgentClient&) = delete;
    PushAgentClient& operator=(const PushAgentClient&) = delete;

    // Starts the agent unless one runs for the data dir, and follows it on
    // `bus`; returns at once. Later calls do nothing.
    void start(GDBusConnection* bus);
    // Ends the agent: the member quit the app, or does not keep it running in
    // the background. Waits a little for its answer, so that it is gone
    // before the window's process is.
    void stopAgent();

    void subscribeToTopic(const std::string& topic,
                          std::function<void(const std::optional<platform::Error>&)> completion) override;
    std::string token() const override { return token_; }

    struct State;

private:
    std::shared_ptr<State> state_;
    std::string token_;
};

// The object path GApplication exports an application id's interfaces at.
std::string objectPathForApplicationId(const std::string& applicationId);

}  // namespace linuxrt
