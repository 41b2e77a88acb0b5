#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "linux/agent/push_topic_store.h"

namespace {

using linuxrt::PushTopicStore;
using Lines = std::vector<std::string>;

class RecordingLog final : public platform::Log {
public:
    Lines lines;

protected:
    void writeLine(std::string_view line) override { lines.emplace_back(line); }
};

// A state dir of the test's own, removed with what it holds.
class StateDir {
public:
    StateDir() {
        gchar* made = g_dir_make_tmp("vantorell-topics-XXXXXX", nullptr);
        if (made) path_ = made;
        g_free(made);
    }
    ~StateDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    StateDir(const StateDir&) = delete;
    StateDir& operator=(const StateDir&) = delete;

    std::string path() const { return path_.string(); }
    std::filesystem::path topicsFile() const { return path_ / "push-topics.json"; }

    void keep(const std::string& contents) const { std::ofstream(topicsFile(), std::ios::binary) << contents; }
    std::optional<std::string> kept() const {
        std::ifstream in(topicsFile(), std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    unsigned mode() const {
        struct stat info {};
        return stat(topicsFile().c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
    }

private:
    std::filesystem::path path_;
};

TEST(PushTopicStore, ReadsTheKeptListAndKeepsAgainOnlyWhatTheRulesStillTake) {
    struct Case {
        const char* name;
        std::optional<std::string> kept;  // absent: no file
        Lines topics;
        Lines refused;
        Lines log;
        std::optional<std::string> keptAfter;  // absent: no file
    };
    const Case cases[] = {
        {"nothing kept yet", std::nullopt, {}, {}, {}, std::nullopt},
        {"a list as kept", "[\"news\",\"alerts\"]\n", {"news", "alerts"}, {}, {}, "[\"news\",\"alerts\"]\n"},
        {"repeats and entries that are not text are passed over, the file left as it is",
         "[\"news\", 3, null, \"news\", [\"x\"], \"alerts\"]",
         {"news", "alerts"},
         {},
         {},
         "[\"news\", 3, null, \"news\", [\"x\"], \"alerts\"]"},
        {"not a list",
         "{\"news\": 1}",
         {},
         {},
         {"push: the kept topic list is damaged; it is ignored"},
         "{\"news\": 1}"},
        {"not JSON", "[\"news\"", {}, {}, {"push: the kept topic list is damaged; it is ignored"}, "[\"news\""},
        {"topics the rules now refuse are set apart and the list kept without them",
         "[\"news\",\"devices/#\",\"$SYS/load\",\"a/#/b\",\"alerts\",\"devices/other\"]",
         {"news", "alerts"},
         {"devices/#", "$SYS/load", "a/#/b", "devices/other"},
         {"push: 4 kept topic(s) no longer accepted; not subscribed"},
         "[\"news\",\"alerts\"]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StateDir dir;
        ASSERT_FALSE(dir.path().empty());
        if (c.kept) dir.keep(*c.kept);
        RecordingLog log;
        const PushTopicStore store(dir.path(), log);
        EXPECT_EQ(store.topics(), c.topics);
        EXPECT_EQ(store.refused(), c.refused);
        EXPECT_EQ(log.lines, c.log);
        EXPECT_EQ(dir.kept(), c.keptAfter);
    }
}

TEST(PushTopicStore, AddedTopicsAreKeptOnceInOrderForTheOwnerOnlyAndReadBackAtTheNextLaunch) {
    StateDir dir;
    ASSERT_FALSE(dir.path().empty());
    RecordingLog log;
    PushTopicStore store(dir.path(), log);
    store.add("news");
    EXPECT_EQ(dir.kept(), "[\"news\"]\n");
    EXPECT_EQ(dir.mode(), 0600u);
    store.add("alerts");
    store.add("news");
    EXPECT_EQ(store.topics(), (Lines{"news", "alerts"}));
    EXPECT_EQ(dir.kept(), "[\"news\",\"alerts\"]\n");

    const PushTopicStore relaunched(dir.path(), log);
    EXPECT_EQ(relaunched.topics(), (Lines{"news", "alerts"}));
    EXPECT_EQ(log.lines, Lines{});
}

// A state dir that cannot be written: one line, and the topic still holds
// for this run.
TEST(PushTopicStore, ATopicThatCannotBeKeptIsSaidAndStillSubscribed) {
    StateDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string missing = dir.path() + "/gone";
    RecordingLog log;
    PushTopicStore store(missing, log);
    store.add("news");
    EXPECT_EQ(store.topics(), Lines{"news"});
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].starts_with("push: cannot keep push-topics.json: ")) << log.lines[0];
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace

namespace {

std::vector<std::string> numberedTopics(std::size_t count, std::size_t from = 0) {
    std::vector<std::string> topics;
    for (std::size_t i = from; i < from + count; ++i) topics.push_back("topic-" + std::to_string(i));
    return topics;
}

// Any peer of the session bus may ask for a topic, and every connection
// subscribes them all again: past the bound a new topic is refused with one
// line, one already kept is still taken, and a longer list an older run kept
// keeps its first ones and has the rest taken off the broker's session.
TEST(PushTopicStore, KeepsAtMostTheBoundAndSaysWhenItRefusesOne) {
    StateDir dir;
    RecordingLog log;
    {
        PushTopicStore store(dir.path(), log);
        for (const auto& topic : numberedTopics(PushTopicStore::kMaxTopics)) ASSERT_TRUE(store.add(topic)) << topic;
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        EXPECT_FALSE(store.add("one-more"));
        EXPECT_TRUE(store.add("topic-0"));
        EXPECT_EQ(store.topics(), numberedTopics(PushTopicStore::kMaxTopics));
        EXPECT_EQ(log.lines, Lines{"push: 100 topics are kept already; no more is subscribed"});
    }
    PushTopicStore again(dir.path(), log);
    EXPECT_EQ(again.topics(), numberedTopics(PushTopicStore::kMaxTopics));

    StateDir older;
    RecordingLog olderLog;
    older.keep(nlohmann::json(numberedTopics(PushTopicStore::kMaxTopics + 20)).dump());
    PushTopicStore store(older.path(), olderLog);
    EXPECT_EQ(store.topics(), numberedTopics(PushTopicStore::kMaxTopics));
    EXPECT_EQ(store.refused(), numberedTopics(20, PushTopicStore::kMaxTopics));
    EXPECT_EQ(olderLog.lines, Lines{"push: 20 kept topic(s) past the first 100; not subscribed"});
    EXPECT_EQ(PushTopicStore(older.path(), olderLog).topics().size(), PushTopicStore::kMaxTopics);
}

}  // namespace
