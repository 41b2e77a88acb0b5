#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "support/child_process.h"

namespace test_support {

// python-dbusmock's notification daemon on the session bus the test runs in:
// it owns org.freedesktop.Notifications and writes one line per Notify call.
class NotificationDaemonMock {
public:
    // `capabilities`: what GetCapabilities answers, separated by spaces;
    // empty, the template's own ("body-markup" among them).
    static std::unique_ptr<NotificationDaemonMock> start(std::string& error, const std::string& capabilities = "");

    // The first Notify line whose text contains `text`.
    std::optional<std::string> waitForNotify(const std::string& text, std::chrono::milliseconds timeout);
    // As if the user clicked notification `id` (the daemon numbers them from 1).
    bool activate(unsigned id, std::string& error);

    ChildProcess& process() { return *process_; }

private:
    explicit NotificationDaemonMock(std::unique_ptr<ChildProcess> process) : process_(std::move(process)) {}
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace test_support
