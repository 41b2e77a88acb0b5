#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/log.h"

namespace linuxrt {

// The agent's D-Bus interface, kr.vantorell.PushAgent, at the agent
// application's object path: Subscribe(s topic), answered once the broker
// has answered (an error names why it failed), and Quit(), which ends the
// agent. The window is its one caller: a call from any other process is
// refused with one line (caller_check.h).
class PushAgentInterface {
public:
    static constexpr const char* kName = "kr.vantorell.PushAgent";
    // Absent on success, else why it failed.
    using Reply = std::function<void(std::optional<std::string> error)>;
    using Subscribe = std::function<void(const std::string& topic, Reply reply)>;

    // `appProgram`: the app's program, whose processes alone may call.
    PushAgentInterface(std::string appProgram, platform::Log& log, Subscribe subscribe, std::function<void()> quit);
    ~PushAgentInterface();
    PushAgentInterface(const PushAgentInterface&) = delete;
    PushAgentInterface& operator=(const PushAgentInterface&) = delete;

    bool exportOn(GDBusConnection* connection, const char* objectPath, GError** error);
    void unexportFrom(GDBusConnection* connection);

private:
    static void methodCalled(GDBusConnection* connection, const gchar* sender, const gchar* objectPath,
                             const gchar* interfaceName, const gchar* methodName, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);

    const std::string appProgram_;
    platform::Log& log_;
    Subscribe subscribe_;
    std::function<void()> quit_;
    GDBusNodeInfo* introspection_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    guint registration_ = 0;
};

}  // namespace linuxrt
