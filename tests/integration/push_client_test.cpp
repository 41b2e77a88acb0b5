// The push client against a real mosquitto broker on loopback: connection,
// the device topic, page topics kept across broker restarts and relaunches,
// and what happens when the broker is not there.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "linux/agent/mosquitto_push_client.h"
#include "linux/agent/push_topic_store.h"
#include "linux/base/glib_main_queue.h"
#include "support/child_process.h"
#include "support/mqtt_broker.h"
#include "support/private_session_bus.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using linuxrt::BrokerAddress;
using linuxrt::MosquittoPushClient;
using test_support::ChildProcess;
using test_support::MqttBroker;
using test_support::PrivateSessionBus;
using test_support::TempDir;

constexpr auto kTimeout = 20s;

class RecordingLog final : public platform::Log {
public:
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
    bool has(std::string_view prefix) const {
        for (const auto& line : lines) {
            if (line.starts_with(prefix)) return true;
        }
        return false;
    }
    std::string all() const {
        std::string out;
        for (const auto& line : lines) out += "\n  " + line;
        return out;
    }
    std::vector<std::string> lines;
};

// Runs the default main context until `done` holds or the time is up.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(5ms);
    }
    return true;
}

struct Received {
    std::string topic;
    std::string payload;
};

class PushClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        broker_ = MqttBroker::start(brokerDir_.path(), error);
        ASSERT_TRUE(broker_) << error;
    }
    void TearDown() override {
        client_.reset();
        if (HasFailure()) std::cout << "log:" << log_.all() << "\nbroker:\n" << broker_->transcript();
    }

    MosquittoPushClient& makeClient(const std::string& brokerURL) {
        client_.reset();
        client_ = std::make_unique<MosquittoPushClient>(queue_, log_, brokerURL, stateDir_.path().string(),
                                                        [this](const std::string& topic, const std::string& payload) {
                                                            received_.push_back({topic, payload});
                                                        });
        return *client_;
    }

    bool receivedOn(const std::string& topic, const std::string& payload) {
        return spinUntil([&] {
            for (const auto& r : received_) {
                if (r.topic == topic && r.payload == payload) return true;
            }
            return false;
        });
    }

    // Subscribes and waits for the completion; its error, if any.
    std::optional<platform::Error> subscribe(const std::string& topic) {
        bool done = false;
        std::optional<platform::Error> result;
        client_->subscribeToTopic(topic, [&](const std::optional<platform::Error>& error) {
            done = true;
            result = error;
        });
        EXPECT_TRUE(spinUntil([&] { return done; })) << "no completion for " << topic;
        return result;
    }

    void publish(const std::string& topic, const std::string& payload) {
        std::string error;
        ASSERT_TRUE(broker_->publish(topic, payload, error)) << error;
    }

    TempDir brokerDir_{"vantorell-broker-"};
    TempDir stateDir_{"vantorell-push-"};
    linuxrt::GLibMainQueue queue_;
    RecordingLog log_;
    std::unique_ptr<MqttBroker> broker_;
    std::unique_ptr<MosquittoPushClient> client_;
    std::vector<Received> received_;
};

TEST_F(PushClientTest, ReceivesOnTheDeviceTopicAndOnSubscribedTopics) {
    auto& client = makeClient(broker_->url());
    const std::string token = client.token();
    ASSERT_TRUE(g_uuid_string_is_valid(token.c_str())) << token;
    struct stat info {};
    ASSERT_EQ(stat((stateDir_.path() / "push-token").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    client.start();
    ASSERT_TRUE(spinUntil([&] { return client.isConnected(); })) << log_.all();
    EXPECT_TRUE(log_.has("push: connected to " + broker_->url())) << log_.all();

    EXPECT_FALSE(subscribe("news/kr").has_value());
    publish("news/kr", R"({"title":"t","body":"b"})");
    EXPECT_TRUE(receivedOn("news/kr", R"({"title":"t","body":"b"})"));
    publish("devices/" + token, "for this device");
    EXPECT_TRUE(receivedOn("devices/" + token, "for this device"));

    // No line carries the token.
    for (const auto& line : log_.lines) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

// Every connection subscribes the kept topics again, and any peer of the
// session bus may ask for one: past the bound a new one is refused, and
// nothing is published to it reaches the device.
TEST_F(PushClientTest, ATopicPastTheBoundIsRefusedAndNotSubscribed) {
    auto& client = makeClient(broker_->url());
    client.start();
    ASSERT_TRUE(spinUntil([&] { return client.isConnected(); })) << log_.all();
    for (std::size_t i = 0; i < linuxrt::PushTopicStore::kMaxTopics; ++i) {
        ASSERT_FALSE(subscribe("bound/" + std::to_string(i)).has_value()) << i;
    }
    const auto refused = subscribe("bound/one-more");
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(log_.has("push: 100 topics are kept already; no more is subscribed")) << log_.all();
    publish("bound/one-more", R"({"title":"t","body":"past the bound"})");
    publish("bound/0", R"({"title":"t","body":"within the bound"})");
    EXPECT_TRUE(receivedOn("bound/0", R"({"title":"t","body":"within the bound"})"));
    for (const auto& r : received_) EXPECT_NE(r.topic, "bound/one-more");
}

TEST_F(PushClientTest, KeepsTopicsAcrossBrokerRestartAndRelaunch) {
    auto& client = makeClient(broker_->url());
    client.start();
    ASSERT_TRUE(spinUntil([&] { return client.isConnected(); })) << log_.all();
    ASSERT_FALSE(subscribe("alerts").has_value());

    broker_->stop();
    ASSERT_TRUE(spinUntil([&] { return !client.isConnected(); }));
    EXPECT_TRUE(log_.has("push: disconnected (")) << log_.all();
    // While the broker is away a subscription fails at once but is kept.
    EXPECT_TRUE(subscribe("while-down").has_value());

    std::string error;
    ASSERT_TRUE(broker_->restart(error)) << error;
    ASSERT_TRUE(spinUntil([&] { return client.isConnected(); }, 60s)) << log_.all();
    // The broker has forgotten everything; the client subscribed again.
    ASSERT_TRUE(spinUntil([&] {
        std::string e;
        broker_->publish("alerts", "after restart", e);
        broker_->publish("while-down", "after restart", e);
        for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
        bool alerts = false, late = false;
        for (const auto& r : received_) {
            alerts = alerts || (r.topic == "alerts" && r.payload == "after restart");
            late = late || (r.topic == "while-down" && r.payload == "after restart");
        }
        return alerts && late;
    })) << log_.all();

    // A new client over the same state: the same token, the same topics.
    const std::string token = client.token();
    auto& relaunched = makeClient(broker_->url());
    EXPECT_EQ(relaunched.token(), token);
    received_.clear();
    relaunched.start();
    ASSERT_TRUE(spinUntil([&] { return relaunched.isConnected(); })) << log_.all();
    ASSERT_TRUE(spinUntil([&] {
        std::string e;
        broker_->publish("alerts", "after relaunch", e);
        for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
        for (const auto& r : received_) {
            if (r.topic == "alerts" && r.payload == "after relaunch") return true;
        }
        return false;
    })) << log_.all();
}

// The broker keeps the session of a client that went: what is published
// meanwhile, on the device's topic and the page's, arrives at the next start
// over the same state, once.
TEST_F(PushClientTest, WhatIsPublishedWhileTheAppIsGoneArrivesAtItsNextStart) {
    auto& client = makeClient(broker_->url());
    client.start();
    ASSERT_TRUE(spinUntil([&] { return client.isConnected(); })) << log_.all();
    ASSERT_FALSE(subscribe("alerts").has_value());
    const std::string device = "devices/" + client.token();
    // The device topic is subscribed on connection, without a completion.
    ASSERT_TRUE(spinUntil([&] {
        std::string e;
        broker_->publish(device, "probe", e);
        for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
        return std::any_of(received_.begin(), received_.end(), [](const Received& r) { return r.payload == "probe"; });
    })) << log_.all();
    client_.reset();

    publish(device, "while away");
    publish("alerts", "while away");
    received_.clear();
    auto& relaunched = makeClient(broker_->url());
    relaunched.start();
    EXPECT_TRUE(receivedOn(device, "while away")) << log_.all();
    EXPECT_TRUE(receivedOn("alerts", "while away")) << log_.all();
    spinUntil([] { return false; }, 500ms);
    EXPECT_EQ(
        std::count_if(received_.begin(), received_.end(), [](const Received& r) { return r.payload == "while away"; }),
        2);
}

// Down at start: one line, subscriptions fail but are kept, and the broker
// is reached once it comes (the client keeps trying on its own).
TEST_F(PushClientTest, WithoutABrokerSubscriptionsFailUntilTheBrokerComes) {
    broker_->stop();
    auto& client = makeClient(broker_->url());
    client.start();
    ASSERT_TRUE(spinUntil([&] { return log_.has("push: cannot connect to "); })) << log_.all();
    EXPECT_NE(log_.lines.back().find("(Connection refused), retrying in 1 s"), std::string::npos) << log_.all();
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(subscribe("topic").has_value());
    const auto invalid = subscribe("bad/#/topic");
    ASSERT_TRUE(invalid.has_value());
    // Kept for the next connection: the valid topic only.
    std::ifstream kept(stateDir_.path() / "push-topics.json");
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[\"topic\"]\n");

    std::string error;
    ASSERT_TRUE(broker_->restart(error)) << error;
    ASSERT_TRUE(spinUntil([&] { return client.isConnected(); }, 30s)) << log_.all();
    EXPECT_EQ(std::count_if(log_.lines.begin(), log_.lines.end(),
                            [](const std::string& line) { return line.starts_with("push: cannot connect to "); }),
              1)
        << log_.all();
    ASSERT_TRUE(spinUntil([&] {
        std::string e;
        broker_->publish("topic", "once it came", e);
        for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
        return std::any_of(received_.begin(), received_.end(),
                           [](const Received& r) { return r.topic == "topic" && r.payload == "once it came"; });
    })) << log_.all();
}

// Several brokers (a cluster's nodes): an entry that is not usable is
// skipped with a line, and when the broker the client is on stops, it moves
// to another at once and gets its messages there; with every broker down it
// waits, then starts over.
TEST_F(PushClientTest, MovesToTheNextBrokerWhenItsBrokerStops) {
    TempDir secondDir{"vantorell-broker-"};
    std::string error;
    auto second = MqttBroker::start(secondDir.path(), error);
    ASSERT_TRUE(second) << error;
    const std::string urls = "http://user:secret@nowhere, " + broker_->url() + "," + second->url();
    auto& client = makeClient(urls);
    client.start();
    ASSERT_TRUE(spinUntil([&] { return client.isConnected(); })) << log_.all();
    EXPECT_TRUE(log_.has("push: broker 1 of the list: the scheme must be mqtt or mqtts is not usable; skipped"))
        << log_.all();
    for (const auto& line : log_.lines) EXPECT_EQ(line.find("secret"), std::string::npos) << line;

    const std::string device = "devices/" + client.token();
    MqttBroker* on = log_.has("push: connected to " + broker_->url()) ? broker_.get() : second.get();
    MqttBroker* other = on == broker_.get() ? second.get() : broker_.get();
    on->stop();
    ASSERT_TRUE(spinUntil([&] { return log_.has("push: disconnected from " + on->url()); })) << log_.all();
    EXPECT_TRUE(log_.has("push: disconnected from " + on->url() + " (")) << log_.all();
    ASSERT_TRUE(spinUntil([&] { return client.isConnected(); }, 5s)) << log_.all();
    EXPECT_TRUE(log_.has("push: connected to " + other->url())) << log_.all();
    ASSERT_TRUE(spinUntil([&] {
        std::string e;
        other->publish(device, "via the other broker", e);
        for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
        return std::any_of(received_.begin(), received_.end(),
                           [](const Received& r) { return r.payload == "via the other broker"; });
    })) << log_.all();

    // Both down: after each has failed once, a pause before the next round.
    other->stop();
    ASSERT_TRUE(spinUntil([&] {
        return std::any_of(log_.lines.begin(), log_.lines.end(), [](const std::string& line) {
            return line.starts_with("push: cannot connect to ") && line.find("; trying ") != std::string::npos &&
                   line.ends_with(" s");
        });
    })) << log_.all();
    EXPECT_FALSE(client.isConnected());
    ASSERT_TRUE(on->restart(error)) << error;
    ASSERT_TRUE(spinUntil([&] { return client.isConnected(); }, 30s)) << log_.all();
}

// After sleep the connection may look up and be dead until its keepalive
// runs out: logind saying the machine woke up makes a new one at once.
TEST_F(PushClientTest, WakingFromSleepConnectsAgainAtOnce) {
    std::string error;
    // A bus of the case's own stands in for the system bus, logind on it.
    auto systemBus = PrivateSessionBus::start(error);
    ASSERT_TRUE(systemBus) << error;
    ChildProcess::Options options{{"/usr/bin/python3", "-m", "dbusmock", "--template", "logind"},
                                  {{"PYTHONUNBUFFERED", "1"}, {"DBUS_SYSTEM_BUS_ADDRESS", systemBus->address()}},
                                  {}};
    auto logind = ChildProcess::start(options, error);
    ASSERT_TRUE(logind) << error;
    ASSERT_TRUE(systemBus->waitForOwner("org.freedesktop.login1", *logind, 10s)) << logind->transcript();
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus->address().c_str(), TRUE);

    auto& client = makeClient(broker_->url());
    client.start();
    ASSERT_TRUE(spinUntil([&] { return client.isConnected(); })) << log_.all();
    const auto connections = [&] {
        return std::count_if(log_.lines.begin(), log_.lines.end(),
                             [](const std::string& line) { return line.starts_with("push: connected to "); });
    };
    ASSERT_EQ(connections(), 1) << log_.all();
    // Going to sleep changes nothing; waking up does, well before a keepalive.
    const auto emit = [&](const char* goingToSleep) {
        return systemBus->gdbus(
            {"call", "--session", "--dest", "org.freedesktop.login1", "--object-path", "/org/freedesktop/login1",
             "--method", "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.login1.Manager", "PrepareForSleep",
             "b", std::string("[<") + goingToSleep + ">]"},
            error);
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            // The client subscribes once it has the bus: until then the signal goes unheard.
            if (!emit("true") || !emit("false")) return true;
            spinUntil([] { return false; }, 200ms);
            return log_.has("push: the machine woke up; connecting again");
        },
        5s))
        << error << log_.all();
    ASSERT_TRUE(log_.has("push: the machine woke up; connecting again")) << error << log_.all();
    ASSERT_TRUE(spinUntil([&] { return connections() >= 2 && client.isConnected(); }, 5s)) << log_.all();
    publish("devices/" + client.token(), "after waking");
    EXPECT_TRUE(receivedOn("devices/" + client.token(), "after waking")) << log_.all();
}

TEST(BrokerAddressTest, ParsesMqttAndMqttsAndRefusesTheRest) {
    struct Case {
        const char* url;
        bool ok;
        bool tls;
        int port;
        const char* display;
    };
    const Case cases[] = {
        {"mqtt://127.0.0.1:1883", true, false, 1883, "mqtt://127.0.0.1:1883"},
        {"mqtt://broker.example", true, false, 1883, "mqtt://broker.example:1883"},
        {"mqtts://broker.example", true, true, 8883, "mqtts://broker.example:8883"},
        {"mqtts://user:secret@broker.example:9000/", true, true, 9000, "mqtts://broker.example:9000"},
        {"mqtt://[::1]:1884", true, false, 1884, "mqtt://[::1]:1884"},
        {"http://broker.example", false, false, 0, ""},
        {"mqtt://", false, false, 0, ""},
        {"mqtt://host/path", false, false, 0, ""},
        {"broker.example:1883", false, false, 0, ""},
        {"", false, false, 0, ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto address = BrokerAddress::parse(c.url, error);
        ASSERT_EQ(address.has_value(), c.ok) << c.url << ": " << error;
        if (!address) {
            EXPECT_FALSE(error.empty()) << c.url;
            continue;
        }
        EXPECT_EQ(address->tls, c.tls) << c.url;
        EXPECT_EQ(address->port, c.port) << c.url;
        EXPECT_EQ(address->display(), c.display) << c.url;
    }
}

TEST(BrokerAddressTest, AListKeepsItsUsableEntriesAndNamesTheOthersByPlace) {
    std::vector<BrokerAddress::ListError> errors;
    const auto brokers =
        BrokerAddress::parseList(" mqtt://a.example , mqtts://u:secret@b.example:9000,ftp://c.example,", errors);
    ASSERT_EQ(brokers.size(), 2u);
    EXPECT_EQ(brokers[0].display(), "mqtt://a.example:1883");
    EXPECT_EQ(brokers[1].display(), "mqtts://b.example:9000");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[0].describe().starts_with("broker 3 of the list: ")) << errors[0].describe();
    EXPECT_TRUE(errors[1].describe().starts_with("broker 4 of the list: ")) << errors[1].describe();
    for (const auto& error : errors) EXPECT_EQ(error.describe().find("secret"), std::string::npos) << error.describe();
}

}  // namespace
