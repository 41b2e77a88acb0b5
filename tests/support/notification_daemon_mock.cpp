/*
 * Stands in for the desktop's notification daemon, using python-dbusmock's ready-made template.
 * Notifications are read from the child's output, and everything sent to it goes through short
 * gdbus runs on the session bus. start returns only once the daemon's name is owned, so an
 * application started afterwards finds it there.
 */
#include "support/notification_daemon_mock.h"

#include <thread>

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kGdbus = "/usr/bin/gdbus";
constexpr auto kCallTimeout = 10s;

// Runs gdbus with the arguments; its output, or nothing when it failed.
std::optional<std::string> gdbus(std::vector<std::string> arguments, std::string& error) {
    // The vector is the function's own copy, so the program can be put in front without touching
    // the caller's.
    arguments.insert(arguments.begin(), kGdbus);
    return runToEnd({std::move(arguments), {}, {}}, kCallTimeout, error);
}

}  // namespace

std::unique_ptr<NotificationDaemonMock> NotificationDaemonMock::start(std::string& error,
                                                                      const std::string& capabilities) {
    std::vector<std::string> command{kPython, "-m", "dbusmock", "--template", "notification_daemon"};
    if (!capabilities.empty()) {
        // The template takes its parameters as JSON: "actions body" becomes {"capabilities":
        // "actions body"}. The text is pasted in as it is, so it must hold no quote or backslash.
        // When empty, the template's own default applies.
        command.insert(command.end(), {"--parameters", R"({"capabilities": ")" + capabilities + R"("})"});
    }
    // Unbuffered, so that a Notify line reaches waitForNotify when it is printed and not when
    // Python's buffer fills.
    auto process = ChildProcess::start({std::move(command), {{"PYTHONUNBUFFERED", "1"}}, {}}, error);
    if (!process) return nullptr;
    std::unique_ptr<NotificationDaemonMock> mock(new NotificationDaemonMock(std::move(process)));
    // Ready once the name has its owner.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A failed query just means another round. Its message is kept out of error, which gets
        // the mock's own output if the start fails.
        std::string ignored;
        const auto owned =
            gdbus({"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                   "--method", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.Notifications"},
                  ignored);
        // gdbus prints the reply as a tuple, (true,) or (false,), hence the search within the
        // text.
        if (owned && owned->find("true") != std::string::npos) return mock;
        // Paces the loop, for about 10 s of pauses in all, and gives up at once if the mock has
        // exited.
        if (mock->process_->waitForExit(100ms)) break;
    }
    error = "the notification daemon mock did not start:\n" + mock->process_->transcript();
    return nullptr;
}

std::optional<std::string> NotificationDaemonMock::waitForNotify(const std::string& text,
                                                                 std::chrono::milliseconds timeout) {
    return process_->waitForLine(
        Stream::out,
        [&](std::string_view line) {
            // The spaces around the method name keep longer words that contain it from matching.
            // Both parts must be on the same line.
            return line.find(" Notify ") != std::string_view::npos && line.find(text) != std::string_view::npos;
        },
        timeout);
}

// Acts as a click on the notification itself, for which the specification reserves the action key
// default. ActionInvoked carries a uint32 and a string, so id 7 is sent as [<uint32 7>,
// <'default'>]; without the type word GVariant would read the number as an int32. The id is the
// one the daemon gave the notification.
bool NotificationDaemonMock::activate(unsigned id, std::string& error) {
    // Emitted by the mock itself, so the signal comes from the daemon's name.
    return gdbus({"call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
                  "/org/freedesktop/Notifications", "--method", "org.freedesktop.DBus.Mock.EmitSignal",
                  "org.freedesktop.Notifications", "ActionInvoked", "us",
                  "[<uint32 " + std::to_string(id) + ">, <'default'>]"},
                 error)
        .has_value();
}

}  // namespace test_support
