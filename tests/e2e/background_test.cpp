// The app in the background: a closed window leaves the push agent running,
// whose notifications open the window again on their link; quitting ends it;
// and a notification that outlived the app starts it through the bus.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "support/gtk_notifications_mock.h"
#include "support/notification_daemon_mock.h"
#include "support/paths.h"
#include "support/private_session_bus.h"
#include "support/secret_services.h"

namespace e2e {
namespace {

bool connected(std::string_view line) { return line.starts_with("push: connected to "); }
constexpr const char* kAgentStops = "push: the push agent stops";

std::string message(const std::string& title, const std::string& link = "") {
    const std::string linkField = link.empty() ? "" : R"(,"link":")" + link + R"(")";
    return R"({"title":")" + title + R"(","body":"from the background")" + linkField + "}";
}

// What a window manager's close button does.
::testing::AssertionResult closeWindow(ChildProcess& app) {
    std::string error;
    if (!runToEnd({{VANTORELL_CLOSE_WINDOW_PATH, std::to_string(app.pid())}, {}, {}}, kExitTimeout, error)) {
        return ::testing::AssertionFailure() << error;
    }
    const auto status = app.waitForExit(kExitTimeout);
    if (!status) return ::testing::AssertionFailure() << "the window's process did not end";
    if (!status->exited || status->code != 0) return ::testing::AssertionFailure() << status->describe();
    return ::testing::AssertionSuccess();
}

class BackgroundTest : public AppTest {
protected:
    // Publishes a probe each second until `shown` says it arrived: the agent
    // is connected before the broker has its subscription.
    ::testing::AssertionResult untilSubscribed(const std::function<bool(std::chrono::milliseconds)>& shown) {
        const auto deadline = std::chrono::steady_clock::now() + kPageTimeout;
        std::string error;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!broker().publish(deviceTopic(), message("Probe"), error))
                return ::testing::AssertionFailure() << error;
            if (shown(1s)) return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no probe was shown";
    }
    // The app on the probe page, its agent connected and its device topic
    // subscribed (a probe shown by `daemon`); a case goes on only without a
    // failure.
    ChildProcess& launchSubscribed(NotificationDaemonMock& daemon) {
        auto& app = launchApp("/e2e/bridge_probe.html?mark=start");
        EXPECT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
        EXPECT_TRUE(untilSubscribed([&](auto wait) { return daemon.waitForNotify("\"Probe\"", wait).has_value(); }))
            << app.transcript();
        return app;
    }
    // As a click on the newest notification: the daemon numbers them from 1.
    static ::testing::AssertionResult clickNewest(NotificationDaemonMock& daemon) {
        unsigned id = 0;
        for (const auto& line : daemon.process().lines(Stream::out)) id += line.find(" Notify ") != std::string::npos;
        std::string error;
        if (!daemon.activate(id, error)) return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess();
    }
};

TEST_F(BackgroundTest, TheClosedWindowLeavesPushRunningAndANotificationOpensTheWindowOnItsLink) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;
    auto& app = launchSubscribed(*daemon);
    ASSERT_FALSE(HasFailure());
    // The member closes the window they see, its page there.
    ASSERT_TRUE(service().waitForReport(
        "loaded", [](std::string_view t) { return t == "start"; }, kPageTimeout));

    ASSERT_TRUE(closeWindow(app)) << app.transcript();
    // The window's process is gone; the agent, which writes to the same output, is not.
    const std::string link = service().url("/e2e/bridge_probe.html?mark=from-push");
    ASSERT_TRUE(broker().publish(deviceTopic(), message("Reply", link), error)) << error;
    const auto notified = daemon->waitForNotify("\"Reply\"", kPageTimeout);
    ASSERT_TRUE(notified) << app.transcript() << daemon->process().transcript();
    EXPECT_FALSE(app.waitForLineEqual(Stream::out, kAgentStops, 0ms)) << app.transcript();

    ASSERT_TRUE(clickNewest(*daemon));
    EXPECT_TRUE(service().waitForReport(
        "loaded", [](std::string_view t) { return t == "from-push"; }, kPageTimeout))
        << app.transcript();
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "link : " + link, kPageTimeout)) << app.transcript();
    daemon->process().stop();
}

// The processes whose command line holds `text`, which every user of the
// machine can read there.
std::vector<std::string> commandLinesHolding(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (line.find(text) == std::string::npos) continue;
        std::replace(line.begin(), line.end(), '\0', ' ');
        found.push_back(entry.path().filename().string() + ": " + line);
    }
    return found;
}

// A broker password, given as the option or in the environment, is on no
// command line the app writes: neither the agent's nor that of the window
// the agent starts for a click.
class BrokerPasswordTest : public BackgroundTest, public ::testing::WithParamInterface<bool> {
protected:
    bool asOption() const { return GetParam(); }
    std::string withPassword() const {
        std::string url = broker().url();
        return url.insert(url.find("://") + 3, "member:" + password_ + "@");
    }
    std::string pushBroker() const override { return asOption() ? withPassword() : ""; }
    void SetUp() override {
        BackgroundTest::SetUp();
        if (!asOption()) setAppEnvironment("VANTORELL_PUSH_BROKER", withPassword());
    }
    const std::string password_ = "pw-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand());
};

TEST_P(BrokerPasswordTest, IsOnNoCommandLineOfTheAgentNorOfTheWindowItStarts) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;
    auto& app = launchSubscribed(*daemon);
    ASSERT_FALSE(HasFailure());
    // Only the member's own command, where they put it.
    const auto whileOpen = commandLinesHolding(password_);
    if (asOption()) {
        ASSERT_EQ(whileOpen.size(), 1u) << testing::PrintToString(whileOpen);
        EXPECT_TRUE(whileOpen.front().starts_with(std::to_string(app.pid()) + ": ")) << whileOpen.front();
    } else {
        EXPECT_EQ(whileOpen, std::vector<std::string>{});
    }

    // The member closes the window they see, its page there.
    ASSERT_TRUE(service().waitForReport(
        "loaded", [](std::string_view t) { return t == "start"; }, kPageTimeout));
    ASSERT_TRUE(closeWindow(app)) << app.transcript();
    const std::string link = service().url("/e2e/bridge_probe.html?mark=from-push");
    ASSERT_TRUE(broker().publish(deviceTopic(), message("Reply", link), error)) << error;
    ASSERT_TRUE(daemon->waitForNotify("\"Reply\"", kPageTimeout)) << app.transcript();
    ASSERT_TRUE(clickNewest(*daemon));
    ASSERT_TRUE(service().waitForReport(
        "loaded", [](std::string_view t) { return t == "from-push"; }, kPageTimeout))
        << app.transcript();
    EXPECT_EQ(commandLinesHolding(password_), std::vector<std::string>{}) << app.transcript();
    daemon->process().stop();
}

INSTANTIATE_TEST_SUITE_P(Given, BrokerPasswordTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "AsTheOption" : "InTheEnvironment"); });

std::optional<std::string> gdbusCall(std::vector<std::string> arguments, std::string& error) {
    arguments.insert(arguments.begin(), {"/usr/bin/gdbus", "call", "--session"});
    return runToEnd({std::move(arguments), {}, {}}, kExitTimeout, error);
}

// Any process of the session may call the agent; only the app's window may
// end it or have it subscribe a topic. Another's call is refused with one
// line, and the agent goes on as it was.
TEST_F(BackgroundTest, TheAgentTakesQuitAndSubscribeFromTheAppsWindowOnly) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;
    auto& app = launchSubscribed(*daemon);
    ASSERT_FALSE(HasFailure());

    const auto names = gdbusCall({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                  "--method", "org.freedesktop.DBus.ListNames"},
                                 error);
    ASSERT_TRUE(names) << error;
    std::string agent;
    std::size_t at = 0;
    while ((at = names->find("'kr.vantorell.App", at)) != std::string::npos) {
        const auto end = names->find('\'', at + 1);
        const std::string name = names->substr(at + 1, end - at - 1);
        if (name.ends_with(".Push")) agent = name;
        at = end;
    }
    ASSERT_FALSE(agent.empty()) << *names;
    std::string path = "/" + agent;
    std::replace(path.begin(), path.end(), '.', '/');

    for (const auto& call : std::vector<std::vector<std::string>>{
             {"--method", "kr.vantorell.PushAgent.Subscribe", "news"},
             {"--method", "kr.vantorell.PushAgent.Quit"},
         }) {
        std::vector<std::string> arguments{"--dest", agent, "--object-path", path};
        arguments.insert(arguments.end(), call.begin(), call.end());
        std::string refusal;
        EXPECT_FALSE(gdbusCall(arguments, refusal)) << call[1];
        EXPECT_NE(refusal.find("AccessDenied"), std::string::npos) << refusal;
    }
    EXPECT_TRUE(
        app.waitForLineEqual(Stream::out, "push: Subscribe refused: the caller is not the app's window", kPageTimeout))
        << app.transcript();
    EXPECT_TRUE(
        app.waitForLineEqual(Stream::out, "push: Quit refused: the caller is not the app's window", kPageTimeout))
        << app.transcript();

    // Still running, and still without the topic.
    ASSERT_TRUE(broker().publish("news", message("News"), error)) << error;
    ASSERT_TRUE(broker().publish(deviceTopic(), message("After"), error)) << error;
    EXPECT_TRUE(daemon->waitForNotify("\"After\"", kPageTimeout)) << app.transcript();
    EXPECT_FALSE(daemon->waitForNotify("\"News\"", 500ms)) << daemon->process().transcript();
    EXPECT_FALSE(app.waitForLineEqual(Stream::out, kAgentStops, 0ms)) << app.transcript();
    daemon->process().stop();
}

// What ends the agent with the window: the member quitting, or not keeping
// the app running in the background.
struct Ending {
    const char* name;
    const char* defaults;  // defaults.ini before the start, if any
    bool byQuitKey;
};

void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

class EndingTest : public BackgroundTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingTest, EndsThePushAgentWithTheWindow) {
    if (*GetParam().defaults) std::ofstream(dataDir() / "defaults.ini") << GetParam().defaults;
    auto& app = launchApp("/e2e/bridge_probe.html?mark=start");
    ASSERT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
    ASSERT_TRUE(service().waitForReport(
        "loaded", [](std::string_view t) { return t == "start"; }, kPageTimeout));
    if (GetParam().byQuitKey) {
        std::string error;
        ASSERT_TRUE(runToEnd({{"/usr/bin/xdotool", "key", "ctrl+q"}, {}, {}}, kExitTimeout, error)) << error;
        const auto status = app.waitForExit(kExitTimeout);
        ASSERT_TRUE(status && status->exited && status->code == 0) << app.transcript();
    } else {
        ASSERT_TRUE(closeWindow(app)) << app.transcript();
    }
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, kAgentStops, kExitTimeout)) << app.transcript();
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingTest,
                         ::testing::Values(Ending{"QuitByKey", "", true},
                                           Ending{"ClosedWithoutRunningInBackground",
                                                  "[Defaults]\nRunInBackground=false\n", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackgroundTest, StartedInTheBackgroundOnlyThePushAgentRuns) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;
    auto& app = launchApp("/e2e/bridge_probe.html?mark=start", {"--background"});
    const auto status = app.waitForExit(kExitTimeout);
    ASSERT_TRUE(status && status->exited && status->code == 0) << app.transcript();
    ASSERT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
    ASSERT_TRUE(untilSubscribed([&](auto wait) { return daemon->waitForNotify("\"Probe\"", wait).has_value(); }))
        << app.transcript();
    // No window, so no page.
    EXPECT_FALSE(service().waitForReport(
        "loaded", [](std::string_view) { return true; }, 0ms));
    daemon->process().stop();
}

// On a desktop that keeps notifications (GNOME Shell's org.gtk.Notifications),
// a click after the app has quit reaches it by its bus name: the bus starts
// the agent, which opens the window on the link.
TEST_F(BackgroundTest, ANotificationClickedAfterAQuitStartsTheAppOnItsLink) {
    std::string error;
    const auto bus = PrivateSessionBus::startWithServices(error);
    ASSERT_TRUE(bus) << error;
    const auto keyring = GnomeKeyring::start(*bus, error);
    ASSERT_TRUE(keyring) << error;
    const auto desktop = GtkNotificationsMock::start(*bus, error);
    ASSERT_TRUE(desktop) << error;
    setAppEnvironment("DBUS_SESSION_BUS_ADDRESS", bus->address());
    // The private bus has no accessibility bus to offer.
    setAppEnvironment("GTK_A11Y", "none");

    auto& app = launchApp("/e2e/bridge_probe.html?mark=start");
    ASSERT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
    ASSERT_TRUE(untilSubscribed([&](auto wait) { return desktop->waitForAdd("Probe", wait).has_value(); }))
        << app.transcript() << desktop->process().transcript();
    const std::string link = service().url("/e2e/bridge_probe.html?mark=after-quit");
    ASSERT_TRUE(broker().publish(deviceTopic(), message("Later", link), error)) << error;
    const auto added = desktop->waitForAdd("Later", kPageTimeout);
    ASSERT_TRUE(added) << desktop->process().transcript();
    EXPECT_NE(added->line.find("\"default-action\": \"app.open-push-link\""), std::string::npos) << added->line;
    app.stop();
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, kAgentStops, kExitTimeout)) << app.transcript();
    // Gone from the bus too, so that the click has to start it again.
    ASSERT_TRUE(bus->waitForNoOwner(added->applicationId, kExitTimeout)) << "the agent stayed on the bus";

    // What an installed service file says, with this case's data dir, broker,
    // service and environment.
    const std::string env = "/usr/bin/env DBUS_SESSION_BUS_ADDRESS=" + bus->address() +
                            " ASAN_OPTIONS=detect_leaks=0 ADW_DISABLE_PORTAL=1 GTK_A11Y=none";
    const std::string options = " --data-dir " + dataDir().string() + " --push-broker " + broker().url();
    std::ofstream(bus->serviceDir() / (added->applicationId + ".service"))
        << "[D-BUS Service]\nName=" << added->applicationId << "\nExec=" << env << " " << paths::kPushAgent << options
        << " --gapplication-service -- " << paths::kApp << options << " --cookie-domain 127.0.0.1 --base-url '"
        << service().url("/e2e/bridge_probe.html?mark=started") << "'\n";

    ASSERT_TRUE(desktop->click(added->applicationId, "open-push-link", link, error)) << error;
    EXPECT_TRUE(service().waitForReport(
        "loaded", [](std::string_view t) { return t == "after-quit"; }, kPageTimeout));

    // The member quits the window the bus started, and with it the agent.
    const std::string windowId = added->applicationId.substr(0, added->applicationId.rfind(".Push"));
    EXPECT_TRUE(bus->gdbus({"call", "--session", "--dest", windowId, "--object-path", applicationObjectPath(windowId),
                            "--method", "org.gtk.Actions.Activate", "quit", "[]", "{}"},
                           error))
        << error;
    EXPECT_TRUE(bus->waitForNoOwner(added->applicationId, kExitTimeout)) << "the agent stayed";
    desktop->process().stop();
}

}  // namespace
}  // namespace e2e
