#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "policy/push_message.h"
#include "policy/push_message_history.h"
#include "sim/sim_main_queue.h"
#include "sim/sim_user_defaults.h"

namespace {

std::string refusalOf(const std::variant<PushMessage, std::string>& parsed) {
    const auto* refusal = std::get_if<std::string>(&parsed);
    return refusal ? *refusal : "";
}

TEST(PushMessage, APayloadIsShownOnlyWhenEachFieldHasItsType) {
    const std::string longestId(push_message::kMaxIdLength, 'i');
    struct Case {
        std::string payload;
        const char* refusal;  // null: accepted
    };
    const Case cases[] = {
        {R"({"title":"T","body":"B"})", nullptr},
        {R"({"title":"T","body":"B","link":"https://x.test/a","badge":3,"id":"m-1"})", nullptr},
        {R"({"title":"T","body":"B","url":"https://x.test/a","badge":2.0})", nullptr},
        {R"({"title":"T","body":"B","id":")" + longestId + R"("})", nullptr},
        {"{not json", "not a JSON object"},
        {R"(["title","body"])", "not a JSON object"},
        {R"({"title":"T"})", "\"title\" and \"body\" must be texts"},
        {R"({"title":1,"body":"B"})", "\"title\" and \"body\" must be texts"},
        {R"({"title":"T","body":"B","link":7})", "\"link\" must be a text"},
        {R"({"title":"T","body":"B","url":null})", "\"link\" must be a text"},
        {R"({"title":"T","body":"B","badge":-1})", "\"badge\" must be a whole number, 0 or more"},
        {R"({"title":"T","body":"B","badge":1.5})", "\"badge\" must be a whole number, 0 or more"},
        {R"({"title":"T","body":"B","badge":"3"})", "\"badge\" must be a whole number, 0 or more"},
        {R"({"title":"T","body":"B","badge":3000000000})", "\"badge\" must be a whole number, 0 or more"},
        {R"({"title":"T","body":"B","id":""})", "\"id\" must be a text that is not empty"},
        {R"({"title":"T","body":"B","id":42})", "\"id\" must be a text that is not empty"},
        {R"({"title":"T","body":"B","id":")" + longestId + R"(i"})", "\"id\" is longer than 200 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(refusalOf(push_message::parse(c.payload)), c.refusal ? c.refusal : "");
    }

    const auto full =
        push_message::parse(R"({"title":"T","body":"B","url":"https://x.test/a","badge":2.0,"id":"m-1"})");
    ASSERT_TRUE(std::holds_alternative<PushMessage>(full));
    const auto& message = std::get<PushMessage>(full);
    EXPECT_EQ(message.title, "T");
    EXPECT_EQ(message.body, "B");
    EXPECT_EQ(message.link, "https://x.test/a");
    EXPECT_EQ(message.badge, 2);
    EXPECT_EQ(message.id, "m-1");
    const auto bare = std::get<PushMessage>(push_message::parse(R"({"title":"T","body":"B"})"));
    EXPECT_EQ(bare.link, std::nullopt);
    EXPECT_EQ(bare.badge, std::nullopt);
    EXPECT_EQ(bare.id, std::nullopt);
}

// The cap holds before parsing: a payload one byte over is refused even
// when it is a well-formed message.
TEST(PushMessage, APayloadOverTheCapIsRefusedWhole) {
    const std::string head = R"({"title":"T","body":")";
    const std::string tail = R"("})";
    const auto sized = [&](std::size_t total) {
        return head + std::string(total - head.size() - tail.size(), 'b') + tail;
    };
    EXPECT_TRUE(std::holds_alternative<PushMessage>(push_message::parse(sized(push_message::kMaxPayloadBytes))));
    EXPECT_EQ(refusalOf(push_message::parse(sized(push_message::kMaxPayloadBytes + 1))), "larger than 64 KiB");
}

struct PushMessageHistoryTest : ::testing::Test {
    sim::SimMainQueue clock;
    sim::SimUserDefaults defaults;
    PushMessageHistory history() {
        return PushMessageHistory(defaults, [this] { return clock.now(); });
    }
};

// The broker delivers a message again after a reconnect or a relaunch; the
// member sees it once.
TEST_F(PushMessageHistoryTest, AnIdIsShownOnceAcrossRelaunches) {
    {
        auto first = history();
        EXPECT_TRUE(first.recordShown("m-1"));
        EXPECT_FALSE(first.recordShown("m-1"));
        EXPECT_TRUE(first.recordShown("m-2"));
    }
    clock.advance(60);
    auto relaunched = history();
    EXPECT_FALSE(relaunched.recordShown("m-1"));
    EXPECT_FALSE(relaunched.recordShown("m-2"));
    EXPECT_TRUE(relaunched.recordShown("m-3"));
}

TEST_F(PushMessageHistoryTest, AnIdOlderThanTheWindowIsForgotten) {
    auto kept = history();
    EXPECT_TRUE(kept.recordShown("old"));
    clock.advance(PushMessageHistory::kWindowSeconds);
    EXPECT_FALSE(kept.recordShown("old"));  // exactly the window: still remembered
    EXPECT_TRUE(kept.recordShown("newer"));
    clock.advance(1);
    EXPECT_TRUE(kept.recordShown("old"));
    EXPECT_FALSE(kept.recordShown("newer"));
}

TEST_F(PushMessageHistoryTest, OnlyTheNewestIdsAreKept) {
    // A full history as a run leaves it: recording each would rewrite the
    // whole list a thousand times.
    std::string full = "[";
    for (std::size_t i = 0; i < PushMessageHistory::kMaxIds; ++i) {
        full += (i ? "," : "") + std::string(R"([")") + "m-" + std::to_string(i) + R"(",0])";
    }
    defaults.setString(full + "]", PushMessageHistory::kDefaultsKey);
    auto kept = history();
    EXPECT_FALSE(kept.recordShown("m-0"));
    EXPECT_TRUE(kept.recordShown("m-new"));
    EXPECT_FALSE(kept.recordShown("m-1"));  // the second oldest stays
    EXPECT_TRUE(kept.recordShown("m-0"));   // the oldest made room
}

// A value another version left, or a damaged file, costs at most a message
// shown again, never a crash or a message lost.
TEST_F(PushMessageHistoryTest, AStoredValueItCannotReadIsStartedOver) {
    for (const char* stored : {"{not json", R"({"m-1":1})", R"([["m-1"],[2,"x"],"m-1"])"}) {
        SCOPED_TRACE(stored);
        defaults.setString(stored, PushMessageHistory::kDefaultsKey);
        auto kept = history();
        EXPECT_TRUE(kept.recordShown("m-1"));
        EXPECT_FALSE(kept.recordShown("m-1"));
    }
}

}  // namespace
