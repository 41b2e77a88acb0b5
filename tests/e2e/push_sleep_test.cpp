// Sleep on the real app. While a machine sleeps its connection to the broker
// dies without either end being told; here a relay in front of the broker
// stops forwarding and keeps its sockets open, so to the app the connection
// looks up and is dead, as after a real sleep. logind's PrepareForSleep(false)
// on the system bus (python-dbusmock's logind on a bus of the case's own) must
// make the app connect again at once, well before its MQTT keepalive would
// find the old connection dead.
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "app_fixture.h"
#include "support/notification_daemon_mock.h"
#include "support/private_session_bus.h"
#include "support/tcp_relay.h"

namespace e2e {
namespace {

bool connected(std::string_view line) { return line.starts_with("push: connected to "); }

std::string message(const std::string& title, const std::string& body) {
    return R"({"title":")" + title + R"(","body":")" + body + R"("})";
}

class PushSleepTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        relay_ = TcpRelay::start(broker().port(), error);
        ASSERT_TRUE(relay_) << error;
        // A bus of the case's own stands in for the system bus, logind on it.
        systemBus_ = PrivateSessionBus::start(error);
        ASSERT_TRUE(systemBus_) << error;
        logind_ = ChildProcess::start({{"/usr/bin/python3", "-m", "dbusmock", "--template", "logind"},
                                       {{"PYTHONUNBUFFERED", "1"}, {"DBUS_SYSTEM_BUS_ADDRESS", systemBus_->address()}},
                                       {}},
                                      error);
        ASSERT_TRUE(logind_) << error;
        ASSERT_TRUE(systemBus_->waitForOwner("org.freedesktop.login1", *logind_, 10s)) << logind_->transcript();
        setAppEnvironment("DBUS_SYSTEM_BUS_ADDRESS", systemBus_->address());
    }
    void TearDown() override {
        AppTest::TearDown();
        if (logind_) logind_->stop();
        relay_.reset();
    }
    // The app reaches the broker through the relay only.
    std::string pushBroker() const override { return relay_->mqttURL(); }

    // logind saying the machine goes to sleep (true) or woke up (false).
    bool prepareForSleep(bool goingToSleep, std::string& error) {
        return systemBus_
            ->gdbus({"call", "--session", "--dest", "org.freedesktop.login1", "--object-path",
                     "/org/freedesktop/login1", "--method", "org.freedesktop.DBus.Mock.EmitSignal",
                     "org.freedesktop.login1.Manager", "PrepareForSleep", "b", goingToSleep ? "[<true>]" : "[<false>]"},
                    error)
            .has_value();
    }

    // True once some client of the system bus listens for PrepareForSleep:
    // the app asks for the bus and subscribes after it starts, and a signal
    // sent before that is heard by nobody.
    bool waitForSleepWatcher(std::chrono::milliseconds timeout, std::string& rules) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::string error;
            const auto all = systemBus_->gdbus(
                {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                 "--method", "org.freedesktop.DBus.Debug.Stats.GetAllMatchRules"},
                error);
            rules = all ? *all : error;
            if (all && all->find("member='PrepareForSleep'") != std::string::npos) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    std::unique_ptr<TcpRelay> relay_;
    std::unique_ptr<PrivateSessionBus> systemBus_;
    std::unique_ptr<ChildProcess> logind_;
};

// The keepalive the app asked the broker for, as mosquitto logs each new
// client: "New client connected from ... as vantorell-... (p2, c0, k60).".
std::optional<std::chrono::seconds> keepAliveAtTheBroker(const MqttBroker& broker) {
    static const std::regex form(R"(New client connected from \S+ as vantorell-[0-9a-f]+ \(p\d+, c\d+, k(\d+)\))");
    std::smatch match;
    const std::string transcript = broker.transcript();
    if (!std::regex_search(transcript, match, form)) return std::nullopt;
    return std::chrono::seconds(std::stoi(match[1].str()));
}

size_t linesSoFar(const ChildProcess& process) {
    return process.lines(Stream::out).size() + process.lines(Stream::err).size();
}

TEST_F(PushSleepTest, WakingFromSleepConnectsAgainAtOnceAndTheNextMessageIsShown) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;

    auto& app = launchApp("/e2e/bridge_probe.html?mark=start");
    ASSERT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
    const std::string topic = deviceTopic();
    // Through the relay the broker has the app's subscription: a message is shown.
    const auto deadline = std::chrono::steady_clock::now() + kPageTimeout;
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(broker().publish(topic, message("Before", "going to sleep"), error)) << error;
        shown = daemon->waitForNotify("\"Before\" \"going to sleep\"", 1s).has_value();
    }
    ASSERT_TRUE(shown) << app.transcript() << daemon->process().transcript();
    const auto keepAlive = keepAliveAtTheBroker(broker());
    ASSERT_TRUE(keepAlive) << "mosquitto logged no keepalive for the app:\n" << broker().transcript();
    std::string rules;
    ASSERT_TRUE(waitForSleepWatcher(kPageTimeout, rules)) << "nobody listens for PrepareForSleep:\n" << rules;

    // The machine sleeps: the connection dies unannounced, and what the
    // broker sends meanwhile does not arrive.
    relay_->freeze();
    const size_t taken = relay_->connections();
    ASSERT_TRUE(prepareForSleep(true, error)) << error;
    ASSERT_TRUE(broker().publish(topic, message("Asleep", "held by the broker"), error)) << error;
    EXPECT_FALSE(daemon->waitForNotify("\"Asleep\"", 2s)) << "a message passed the frozen relay";

    // It wakes: a new connection at once, not when the keepalive runs out.
    const size_t before = linesSoFar(app);
    // From the call on: the app may be connected again before gdbus has returned.
    const auto woke = std::chrono::steady_clock::now();
    ASSERT_TRUE(prepareForSleep(false, error)) << error;
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(*keepAlive) / 4;
    const auto again = app.waitForLineAt(Stream::out, connected, limit, before);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - woke);
    ASSERT_TRUE(again) << "no new connection within " << limit.count() << " ms of waking, a quarter of the app's "
                       << keepAlive->count() << " s keepalive, which alone would find the dead connection only after "
                       << keepAlive->count() << " s or more\n"
                       << app.transcript();
    std::cout << "connected again " << took.count() << " ms after waking (keepalive " << keepAlive->count() << " s)\n";
    const auto wokeLine = app.waitForLineAt(
        Stream::out, [](std::string_view line) { return line == "push: the machine woke up; connecting again"; }, 0ms,
        before);
    ASSERT_TRUE(wokeLine) << app.transcript();
    EXPECT_LT(wokeLine->position, again->position) << app.transcript();
    EXPECT_GT(relay_->connections(), taken) << "the new connection did not come through the relay";

    // What is published now is shown, and so is what the broker held for
    // the device's session while it slept.
    shown = false;
    const auto after = std::chrono::steady_clock::now() + kPageTimeout;
    while (!shown && std::chrono::steady_clock::now() < after) {
        ASSERT_TRUE(broker().publish(topic, message("Awake", "after sleep"), error)) << error;
        shown = daemon->waitForNotify("\"Awake\" \"after sleep\"", 1s).has_value();
    }
    EXPECT_TRUE(shown) << app.transcript() << daemon->process().transcript();
    EXPECT_TRUE(daemon->waitForNotify("\"Asleep\" \"held by the broker\"", kPageTimeout))
        << app.transcript() << daemon->process().transcript();
    daemon->process().stop();
}

}  // namespace
}  // namespace e2e
