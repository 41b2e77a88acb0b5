#include <gtest/gtest.h>

#include <string>

#include "launched_app.h"
#include "policy/push_topic.h"

namespace {

using app_test::Bridge;
using app_test::Lines;

// A page names one topic of its own; the broker does the rest, so what could
// reach beyond that topic is refused before the push client hears of it.
TEST(PushTopic, APageMaySubscribeOnlyToOneTopicOfItsOwn) {
    struct Case {
        std::string topic;
        const char* refusal;  // null: subscribed
    };
    const std::string longest(push_topic::kMaxLength, 'n');
    const Case cases[] = {
        {"weather", nullptr},
        {"news/seoul/sports", nullptr},
        {"뉴스", nullptr},
        {"a//b", nullptr},
        {"my-devices/x", nullptr},
        {longest, nullptr},
        {"", "the topic name is empty"},
        {longest + "n", "the topic name is longer than 128 bytes"},
        {"#", "the topic name holds an MQTT wildcard (# or +)"},
        {"devices/#", "the topic name holds an MQTT wildcard (# or +)"},
        {"+/x", "the topic name holds an MQTT wildcard (# or +)"},
        {"news/+", "the topic name holds an MQTT wildcard (# or +)"},
        {"a+b", "the topic name holds an MQTT wildcard (# or +)"},
        {"$SYS/broker/clients", "the topic name starts with $, the broker's own"},
        {"$share/g/news", "the topic name starts with $, the broker's own"},
        {"devices/3f2a-other-member", "the topic name is under devices/, each device's own"},
        {"news\n", "the topic name holds a control character"},
        {std::string("news\0x", 6), "the topic name holds a control character"},
        {"news\x7f", "the topic name holds a control character"},
        {"news\xc2\x85", "the topic name holds a control character"},
        // What a broker mapping topics onto AMQP routing keys reads as a
        // wildcard or a level: another member's device topic there.
        {"*", "the topic name holds *, a wildcard on some brokers"},
        {"*.*", "the topic name holds *, a wildcard on some brokers"},
        {"devices.*", "the topic name holds *, a wildcard on some brokers"},
        {"news/*", "the topic name holds *, a wildcard on some brokers"},
        {"devices.3f2a-other-member", "the topic name holds ., a level separator on some brokers"},
        {"news.seoul", "the topic name holds ., a level separator on some brokers"},
        {".", "the topic name holds ., a level separator on some brokers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        Bridge app;
        app.post("fcmSubscribe", c.topic);
        app.device.mainQueue().runUntilIdle();
        if (!c.refusal) {
            EXPECT_EQ(app.topics(), Lines{c.topic});
            EXPECT_EQ(app.lines(), Lines{" call message fcmSubscribe"});
            continue;
        }
        EXPECT_TRUE(app.topics().empty());
        EXPECT_EQ(app.lines(), (Lines{" call message fcmSubscribe",
                                      "fcmSubscribe refused: " + std::string(c.refusal) + "; nothing subscribed"}));
    }
}

}  // namespace
