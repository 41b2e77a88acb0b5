// Push on a RabbitMQ cluster of three nodes, as a service runs its brokers
// when one is not enough: the app is given every node, and when the node it
// is on goes away it moves to another, where its session waits for it with
// what was published meanwhile (the session is a quorum queue, replicated on
// every node). Every message is shown once, round after round: nothing lost,
// nothing doubled.
#include <chrono>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "support/notification_daemon_mock.h"
#include "support/rabbitmq_cluster.h"

namespace e2e {
namespace {

constexpr std::size_t kNodes = 3;
constexpr int kRounds = 3;
constexpr std::string_view kConnected = "push: connected to ";

bool connected(std::string_view line) { return line.starts_with(kConnected); }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string message(const std::string& title, const std::string& body, const std::string& id) {
    return R"({"title":")" + title + R"(","body":")" + body + R"(","id":")" + id + R"("})";
}

std::string notified(const std::string& title, const std::string& body) { return "\"" + title + "\" \"" + body + "\""; }

// The app's last connection, from `line` (one) on; `made` counts the later ones.
ChildProcess::Line lastConnection(ChildProcess& app, ChildProcess::Line line, int& made) {
    while (auto later = app.waitForLineAt(Stream::out, connected, 0ms, line.position + 1)) {
        line = std::move(*later);
        ++made;
    }
    return line;
}

std::size_t timesShown(NotificationDaemonMock& daemon, const std::string& title, const std::string& body) {
    std::size_t shown = 0;
    for (const auto& line : daemon.process().lines(Stream::out)) {
        shown += line.find(" Notify ") != std::string::npos && line.find(notified(title, body)) != std::string::npos;
    }
    return shown;
}

// One cluster for the suite: its nodes take some 20 s to boot. Each case
// finds every node up.
class PushClusterTest : public AppTest {
public:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>("vantorell-e2e-cluster-");
        const auto start = std::chrono::steady_clock::now();
        cluster_ = RabbitmqCluster::start(dir_->path(), kNodes, bootError_);
        if (cluster_) std::cout << kNodes << " RabbitMQ nodes up as one cluster in " << secondsSince(start) << " s\n";
    }
    static void TearDownTestSuite() {
        cluster_.reset();
        dir_.reset();
    }

protected:
    void SetUp() override {
        AppTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(cluster_) << bootError_;
        std::string error;
        for (std::size_t node = 0; node < cluster_->size(); ++node) {
            ASSERT_TRUE(cluster_->restart(node, error)) << error;
        }
    }
    void TearDown() override {
        AppTest::TearDown();
        if (HasFailure() && cluster_) std::cout << cluster_->transcript();
    }

    std::string pushBroker() const override { return cluster_->urls(); }
    RabbitmqCluster& cluster() { return *cluster_; }

    // The node a "push: connected to" line names.
    std::optional<std::size_t> nodeOf(const ChildProcess::Line& line) const {
        return cluster_->nodeAt(std::string_view(line.text).substr(kConnected.size()));
    }

    // Publishes as a service has to, at least once: a QoS 1 message the
    // broker did not acknowledge is sent again. A node that fails takes its
    // queues' leaders with it; until the others elect new ones (under a
    // second here) RabbitMQ 3.10 refuses a publish to them by closing the
    // publisher's connection. Says how many tries it took; false with the
    // reason in error when none was acknowledged within kPageTimeout.
    bool publishAtLeastOnce(std::size_t node, const std::string& topic, const std::string& payload,
                            std::string& error) {
        const auto deadline = std::chrono::steady_clock::now() + kPageTimeout;
        for (int attempt = 1;; ++attempt) {
            if (cluster_->publish(node, topic, payload, error)) {
                if (attempt > 1) std::cout << "published through node " << node + 1 << " at try " << attempt << "\n";
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(250ms);
        }
    }

    // A running node other than `other`.
    std::size_t runningNodeBut(std::size_t other) const {
        for (std::size_t node = 0; node < cluster_->size(); ++node) {
            if (node != other && cluster_->running(node)) return node;
        }
        return other;
    }

private:
    static inline std::unique_ptr<TempDir> dir_;
    static inline std::unique_ptr<RabbitmqCluster> cluster_;
    static inline std::string bootError_;
};

TEST_F(PushClusterTest, WhenItsNodeGoesTheAppMovesToAnotherAndEveryMessageIsShownOnce) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;

    auto& app = launchApp("/e2e/bridge_probe.html?mark=start");
    auto line = app.waitForLineAt(Stream::out, connected, kPageTimeout);
    ASSERT_TRUE(line) << app.transcript();
    auto node = nodeOf(*line);
    ASSERT_TRUE(node) << line->text << " names none of " << cluster().urls();
    const std::string topic = deviceTopic();

    // The app says it is connected before the broker has its subscription:
    // once a message arrives (through another node), the session holds it.
    {
        const auto deadline = std::chrono::steady_clock::now() + kPageTimeout;
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            ASSERT_TRUE(cluster().publish(runningNodeBut(*node), topic, message("Probe", "subscribed", "probe"), error))
                << error;
            shown = daemon->waitForNotify(notified("Probe", "subscribed"), 1s).has_value();
        }
        ASSERT_TRUE(shown) << app.transcript() << daemon->process().transcript();
    }

    // The session is a quorum queue with a replica on every node.
    const auto queues = cluster().runTool(
        *node, "rabbitmqctl", {"list_queues", "--quiet", "--no-table-headers", "name", "type", "members"}, error);
    ASSERT_TRUE(queues) << error;
    std::size_t sessions = 0;
    for (const auto& queue : *queues) {
        if (!queue.starts_with("mqtt-subscription-vantorell-")) continue;
        ++sessions;
        EXPECT_NE(queue.find("\tquorum\t"), std::string::npos) << queue;
        for (std::size_t i = 0; i < cluster().size(); ++i) {
            EXPECT_NE(queue.find(cluster().name(i)), std::string::npos) << queue;
        }
    }
    EXPECT_EQ(sessions, 1u) << "the queues:\n" << testing::PrintToString(*queues);

    // Each round the node the app is on goes: shut down, then failing (killed), then shut down.
    std::vector<std::pair<std::string, std::string>> sent;
    for (int round = 1; round <= kRounds; ++round) {
        int ignored = 0;
        line = lastConnection(app, *line, ignored);
        node = nodeOf(*line);
        ASSERT_TRUE(node) << line->text;
        const std::size_t lost = *node;
        const bool crash = round == 2;
        const auto roundStart = std::chrono::steady_clock::now();
        if (crash) {
            cluster().kill(lost);
        } else {
            cluster().stop(lost);
        }
        // Published while the app may still be between nodes.
        const std::string title = "Round " + std::to_string(round);
        const std::string id = "round-" + std::to_string(round);
        ASSERT_TRUE(
            publishAtLeastOnce(runningNodeBut(lost), topic, message(title, "meanwhile", id + "-meanwhile"), error))
            << error;
        sent.emplace_back(title, "meanwhile");

        line = app.waitForLineAt(Stream::out, connected, kPageTimeout, line->position + 1);
        ASSERT_TRUE(line) << "no connection after node " << lost + 1 << " went\n" << app.transcript();
        ASSERT_TRUE(daemon->waitForNotify(notified(title, "meanwhile"), kPageTimeout))
            << app.transcript() << daemon->process().transcript();
        // Where it is now: the last connection it made.
        int connections = 1;
        line = lastConnection(app, *line, connections);
        node = nodeOf(*line);
        ASSERT_TRUE(node) << line->text;
        ASSERT_NE(*node, lost) << line->text;

        // Through the node that is neither the one gone nor the app's.
        const std::size_t third = runningNodeBut(*node);
        ASSERT_TRUE(publishAtLeastOnce(third, topic, message(title, "after the move", id + "-after"), error)) << error;
        sent.emplace_back(title, "after the move");
        ASSERT_TRUE(daemon->waitForNotify(notified(title, "after the move"), kPageTimeout))
            << app.transcript() << daemon->process().transcript();
        const double moved = secondsSince(roundStart);

        std::cout << "round " << round << ": node " << lost + 1 << (crash ? " killed" : " stopped")
                  << "; the app on node " << *node + 1 << " (" << connections
                  << " connection(s)) with both messages shown after " << moved << " s";
        // Two of three nodes keep the sessions: the next round needs this one back.
        // (The last leaves it down; the next case starts it.)
        if (round < kRounds) {
            ASSERT_TRUE(cluster().restart(lost, error)) << error;
            std::cout << "; node " << lost + 1 << " back after " << secondsSince(roundStart) << " s";
        }
        std::cout << "\n";
    }

    // A late redelivery would be shown by now.
    std::this_thread::sleep_for(1s);
    for (const auto& [title, body] : sent) {
        EXPECT_EQ(timesShown(*daemon, title, body), 1u) << title << ": " << body << "\n"
                                                        << daemon->process().transcript();
    }
    std::size_t redelivered = 0;
    for (const auto& text : app.lines(Stream::out)) {
        redelivered += text.starts_with("push: message round-") && text.ends_with(" already shown; dropped");
    }
    std::cout << redelivered << " message(s) delivered again and dropped as already shown\n";
    EXPECT_FALSE(app.waitForExit(0ms)) << "the app stopped";
    daemon->process().stop();
}

}  // namespace
}  // namespace e2e
