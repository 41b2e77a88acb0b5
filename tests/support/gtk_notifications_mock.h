#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "support/child_process.h"
#include "support/private_session_bus.h"

namespace test_support {

// A desktop that keeps notifications itself, as GNOME Shell does: it owns
// org.gtk.Notifications (python-dbusmock, one line per AddNotification), and
// a click activates the notification's action on the application that sent
// it, by its bus name, so the bus starts that application when it has quit.
class GtkNotificationsMock {
public:
    static std::unique_ptr<GtkNotificationsMock> start(const PrivateSessionBus& bus, std::string& error);

    struct Added {
        std::string applicationId;
        std::string line;
    };
    // The first AddNotification whose text contains `text`.
    std::optional<Added> waitForAdd(const std::string& text, std::chrono::milliseconds timeout);
    // As if the member clicked it: the application's action `action` (without
    // its "app." prefix) with a text target, over org.freedesktop.Application.
    bool click(const std::string& applicationId, const std::string& action, const std::string& target,
               std::string& error);

    ChildProcess& process() { return *process_; }

private:
    GtkNotificationsMock(const PrivateSessionBus& bus, std::unique_ptr<ChildProcess> process)
        : bus_(bus), process_(std::move(process)) {}

    const PrivateSessionBus& bus_;
    std::unique_ptr<ChildProcess> process_;
};

// The object path GApplication exports an application id at.
std::string applicationObjectPath(const std::string& applicationId);

}  // namespace test_support
