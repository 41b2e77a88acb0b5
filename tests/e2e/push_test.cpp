// Push on the real app, against the single broker a small service runs and
// against a clustering one: a message becomes a notification whose
// activation opens its link, and the app comes back to a broker that
// restarted, with its subscriptions.
#include <chrono>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "support/notification_daemon_mock.h"

namespace e2e {
namespace {

bool any(std::string_view) { return true; }
bool connected(std::string_view line) { return line.starts_with("push: connected to "); }

class PushTest : public AppTest, public ::testing::WithParamInterface<MqttBroker::Kind> {
protected:
    MqttBroker::Kind brokerKind() const override { return GetParam(); }
};

std::string message(const std::string& title, const std::string& body, const std::string& link = "") {
    const std::string linkField = link.empty() ? "" : R"(,"link":")" + link + R"(")";
    return R"({"title":")" + title + R"(","body":")" + body + R"(")" + linkField + R"(,"badge":2})";
}

// Publishes the message again each second until it is shown: the app says it
// is connected before the broker has taken its subscriptions, and nothing
// published before that reaches it. False with the reason in `error`, if any.
bool publishUntilShown(MqttBroker& broker, NotificationDaemonMock& daemon, const std::string& topic,
                       const std::string& title, const std::string& body, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + kPageTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!broker.publish(topic, message(title, body), error)) return false;
        if (daemon.waitForNotify("\"" + title + "\" \"" + body + "\"", 1s)) return true;
    }
    return false;
}

TEST_P(PushTest, AMessageBecomesANotificationThatOpensItsLink) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;

    auto& app = launchApp("/e2e/bridge_probe.html?mark=start");
    ASSERT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
    ASSERT_TRUE(service().waitForReport("loaded", any, kPageTimeout));
    const std::string topic = deviceTopic();

    // A malformed message is one line and nothing else; a good one is shown.
    ASSERT_TRUE(broker().publish(topic, "{not json", error)) << error;
    const std::string link = service().url("/e2e/bridge_probe.html?mark=from-push");
    ASSERT_TRUE(broker().publish(topic, message("Hello", "A new reply", link), error)) << error;
    ASSERT_TRUE(daemon->waitForNotify("\"Hello\" \"A new reply\"", kPageTimeout)) << daemon->process().transcript();
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "push: message ignored (not a JSON object)", kPageTimeout));

    ASSERT_TRUE(daemon->activate(1, error)) << error;
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "link : " + link, kPageTimeout)) << app.transcript();
    EXPECT_TRUE(service().waitForReport(
        "loaded", [](std::string_view t) { return t == "from-push"; }, kPageTimeout));
    // Only the good message was shown.
    size_t shown = 0;
    for (const auto& line : daemon->process().lines(Stream::out)) shown += line.find(" Notify ") != std::string::npos;
    EXPECT_EQ(shown, 1u);
    daemon->process().stop();
}

TEST_P(PushTest, AfterTheBrokerRestartsTheAppReconnectsWithItsSubscriptions) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;

    // The page subscribes to a topic of its own as well as the device's.
    auto& app = launchApp("/e2e/bridge_probe.html?subscribe=news");
    const auto first = app.waitForLineAt(Stream::out, connected, kPageTimeout);
    ASSERT_TRUE(first) << app.transcript();
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "Subscribed to weather topic", kPageTimeout)) << app.transcript();
    const std::string topic = deviceTopic();

    ASSERT_TRUE(broker().restart(error)) << error;
    // Back-off brings it back: a second connection, not a new app.
    ASSERT_TRUE(app.waitForLineAt(Stream::out, connected, 3 * kPageTimeout, first->position + 1)) << app.transcript();

    EXPECT_TRUE(publishUntilShown(broker(), *daemon, topic, "Device", "after restart", error))
        << error << daemon->process().transcript();
    EXPECT_TRUE(publishUntilShown(broker(), *daemon, "news", "News", "after restart", error))
        << error << daemon->process().transcript();
    EXPECT_FALSE(app.waitForExit(0ms)) << "the app stopped";
    daemon->process().stop();
}

// The broker keeps the device's session while the app is quit: a message
// published meanwhile is shown at the next start, once.
TEST_P(PushTest, AMessagePublishedWhileTheAppIsQuitIsShownOnceAtTheNextStart) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;

    auto& first = launchApp("/e2e/bridge_probe.html?mark=first");
    ASSERT_TRUE(first.waitForLine(Stream::out, connected, kPageTimeout)) << first.transcript();
    const std::string topic = deviceTopic();
    // Once a message arrives, the broker holds the device's subscription.
    ASSERT_TRUE(publishUntilShown(broker(), *daemon, topic, "Probe", "subscribed", error))
        << error << first.transcript();
    first.stop();

    ASSERT_TRUE(broker().publish(topic, message("Away", "published while quit"), error)) << error;
    auto& second = launchApp("/e2e/bridge_probe.html?mark=second");
    EXPECT_TRUE(daemon->waitForNotify("\"Away\" \"published while quit\"", kPageTimeout))
        << second.transcript() << daemon->process().transcript();
    std::this_thread::sleep_for(1s);
    size_t shown = 0;
    for (const auto& line : daemon->process().lines(Stream::out)) {
        shown += line.find(" Notify ") != std::string::npos && line.find("published while quit") != std::string::npos;
    }
    EXPECT_EQ(shown, 1u) << daemon->process().transcript();
    daemon->process().stop();
}

// A page may name one topic of its own. With "#" it would listen on every
// device's topic, and keep listening in later runs.
class PushTopicTest : public AppTest {
protected:
    std::string otherDevicesTopic() const { return "devices/5d1f2c3e-0000-4000-8000-00000000beef"; }
    // Sends another device's message, then this device's; true when this
    // device's was shown and the other's not.
    void expectOnlyItsOwnMessage(ChildProcess& app, NotificationDaemonMock& daemon) {
        std::string error;
        ASSERT_TRUE(broker().publish(otherDevicesTopic(), message("Other", "for another member"), error)) << error;
        ASSERT_TRUE(broker().publish(deviceTopic(), message("Own", "for this member"), error)) << error;
        ASSERT_TRUE(daemon.waitForNotify("\"Own\" \"for this member\"", kPageTimeout)) << app.transcript();
        std::this_thread::sleep_for(500ms);
        for (const auto& line : daemon.process().lines(Stream::out)) {
            EXPECT_EQ(line.find("for another member"), std::string::npos) << line;
        }
    }
};

bool subscribedOrRefused(std::string_view line) {
    return line == "Subscribed to weather topic" || line.starts_with("fcmSubscribe refused: ");
}

TEST_F(PushTopicTest, APageThatSubscribesToEveryTopicGetsNoOtherDevicesMessage) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;

    // The app encodes the raw "#" of its start address as %23: the page reads "#".
    auto& app = launchApp("/e2e/bridge_probe.html?subscribe=#");
    ASSERT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
    const auto outcome = app.waitForLine(Stream::out, subscribedOrRefused, kPageTimeout);
    ASSERT_TRUE(outcome) << app.transcript();
    EXPECT_EQ(*outcome, "fcmSubscribe refused: the topic name holds an MQTT wildcard (# or +); nothing subscribed");
    expectOnlyItsOwnMessage(app, *daemon);
    // Nothing kept for a later run.
    std::ifstream kept(dataDir() / "push-topics.json");
    const std::string topics((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(topics.find('#'), std::string::npos) << topics;
    daemon->process().stop();
}

TEST_F(PushTopicTest, AWildcardKeptByAnOlderRunIsNotSubscribedAgain) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;
    {
        std::ofstream kept(dataDir() / "push-topics.json");
        kept << R"(["#", "news"])"
             << "\n";
    }
    auto& app = launchApp("/e2e/bridge_probe.html?mark=start");
    ASSERT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "push: 1 kept topic(s) no longer accepted; not subscribed", 1s))
        << app.transcript();
    expectOnlyItsOwnMessage(app, *daemon);
    // The topics still accepted are kept and subscribed.
    ASSERT_TRUE(broker().publish("news", message("News", "still kept"), error)) << error;
    EXPECT_TRUE(daemon->waitForNotify("\"News\" \"still kept\"", kPageTimeout)) << daemon->process().transcript();
    daemon->process().stop();
}

// What a broker that maps MQTT topics onto AMQP routing keys (RabbitMQ) reads
// as every device's topic, or as another member's, is refused on every
// broker: nothing of another member's reaches the device on either.
class PushHostileTopicTest : public PushTopicTest, public ::testing::WithParamInterface<MqttBroker::Kind> {
protected:
    MqttBroker::Kind brokerKind() const override { return GetParam(); }
};

TEST_P(PushHostileTopicTest, TopicsThatMeanAnotherDeviceOnSomeBrokerAreRefusedAndNothingOfItsArrives) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;
    const std::string otherToken = otherDevicesTopic().substr(std::string("devices/").size());
    const std::vector<std::pair<std::string, std::string>> hostile = {
        {"*", "the topic name holds *, a wildcard on some brokers"},
        {"devices.*", "the topic name holds *, a wildcard on some brokers"},
        {"*.*", "the topic name holds *, a wildcard on some brokers"},
        {"devices." + otherToken, "the topic name holds ., a level separator on some brokers"},
    };
    std::string start = "/e2e/bridge_probe.html?mark=start";
    for (const auto& [topic, reason] : hostile) start += "&subscribe=" + topic;

    auto& app = launchApp(start);
    ASSERT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
    for (const auto& [topic, reason] : hostile) {
        EXPECT_TRUE(
            app.waitForLineEqual(Stream::out, "fcmSubscribe refused: " + reason + "; nothing subscribed", kPageTimeout))
            << topic << "\n"
            << app.transcript();
    }
    // The other member's message before and after this device's own has
    // certainly arrived: a subscription made meanwhile would have taken one.
    ASSERT_TRUE(broker().publish(otherDevicesTopic(), message("Other", "for another member"), error)) << error;
    ASSERT_TRUE(publishUntilShown(broker(), *daemon, deviceTopic(), "Own", "for this member", error))
        << error << app.transcript();
    ASSERT_TRUE(broker().publish(otherDevicesTopic(), message("Other", "for another member"), error)) << error;
    std::this_thread::sleep_for(1s);
    for (const auto& line : daemon->process().lines(Stream::out)) {
        EXPECT_EQ(line.find("for another member"), std::string::npos) << line;
    }
    std::ifstream kept(dataDir() / "push-topics.json");
    const std::string topics((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(topics.find('*'), std::string::npos) << topics;
    EXPECT_EQ(topics.find(otherToken), std::string::npos) << topics;
    daemon->process().stop();
}

// A message's text is shown as text: a daemon that renders markup gets the
// body escaped, so a payload's link or image is never one; a daemon that
// shows text gets it as it is.
struct Daemon {
    const char* name;
    const char* capabilities;  // empty: the mock's own, "body-markup" among them
    bool rendersMarkup;
};

void PrintTo(const Daemon& daemon, std::ostream* os) { *os << daemon.name; }

class PushMarkupTest : public PushTopicTest, public ::testing::WithParamInterface<Daemon> {};

TEST_P(PushMarkupTest, AMessageIsShownAsTextWhateverTheDaemonRenders) {
    const std::string body = "<a href='file:///etc/passwd'>open</a> & <img src='http://127.0.0.1:9/x.png'/> <b>1</b>";
    const std::string escaped =
        "&lt;a href=&apos;file:///etc/passwd&apos;&gt;open&lt;/a&gt; &amp; "
        "&lt;img src=&apos;http://127.0.0.1:9/x.png&apos;/&gt; &lt;b&gt;1&lt;/b&gt;";
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error, GetParam().capabilities);
    ASSERT_TRUE(daemon) << error;
    auto& app = launchApp("/e2e/bridge_probe.html?mark=start");
    ASSERT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
    const std::string shown = "\"Markup\" \"" + (GetParam().rendersMarkup ? escaped : body) + "\"";
    // Once a probe is shown the device topic is subscribed: the message goes once.
    ASSERT_TRUE(publishUntilShown(broker(), *daemon, deviceTopic(), "Probe", "probe", error)) << error;
    ASSERT_TRUE(broker().publish(deviceTopic(), message("Markup", body), error)) << error;
    const bool notified = daemon->waitForNotify(shown, kPageTimeout).has_value();
    EXPECT_TRUE(notified) << app.transcript() << daemon->process().transcript();
    daemon->process().stop();
}

INSTANTIATE_TEST_SUITE_P(Daemons, PushMarkupTest,
                         ::testing::Values(Daemon{"TheMocksOwn", "", true},
                                           Daemon{"MarkupLinksAndImages",
                                                  "body body-markup body-hyperlinks body-images", true},
                                           Daemon{"TextOnly", "body", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The broker delivers a message at least once, so a later run may get one
// again; a message with an id is shown once, whichever run it reaches.
TEST_F(PushTopicTest, AMessageWithAnIdIsShownOnceAcrossRelaunches) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;
    const std::string once = R"({"title":"Once","body":"only once","id":"reply-42"})";
    {
        auto& first = launchApp("/e2e/bridge_probe.html?mark=start");
        ASSERT_TRUE(first.waitForLine(Stream::out, connected, kPageTimeout)) << first.transcript();
        ASSERT_TRUE(broker().publish(deviceTopic(), once, error)) << error;
        ASSERT_TRUE(daemon->waitForNotify("\"Once\" \"only once\"", kPageTimeout)) << first.transcript();
        first.stop();
    }
    auto& app = launchApp("/e2e/bridge_probe.html?mark=start");
    ASSERT_TRUE(app.waitForLine(Stream::out, connected, kPageTimeout)) << app.transcript();
    ASSERT_TRUE(broker().publish(deviceTopic(), once, error)) << error;
    ASSERT_TRUE(broker().publish(deviceTopic(), message("After", "no id"), error)) << error;
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "push: message reply-42 already shown; dropped", kPageTimeout))
        << app.transcript();
    EXPECT_TRUE(daemon->waitForNotify("\"After\" \"no id\"", kPageTimeout)) << daemon->process().transcript();
    std::size_t shown = 0;
    for (const auto& line : daemon->process().lines(Stream::out)) shown += line.find("only once") != std::string::npos;
    EXPECT_EQ(shown, 1u);
    daemon->process().stop();
}

INSTANTIATE_TEST_SUITE_P(Brokers, PushTest, ::testing::Values(MqttBroker::Kind::mosquitto, MqttBroker::Kind::rabbitmq),
                         [](const ::testing::TestParamInfo<MqttBroker::Kind>& info) {
                             return std::string(describe(info.param));
                         });
INSTANTIATE_TEST_SUITE_P(Brokers, PushHostileTopicTest,
                         ::testing::Values(MqttBroker::Kind::mosquitto, MqttBroker::Kind::rabbitmq),
                         [](const ::testing::TestParamInfo<MqttBroker::Kind>& info) {
                             return std::string(describe(info.param));
                         });

}  // namespace
}  // namespace e2e
