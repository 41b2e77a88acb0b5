/*
 * Boots several broker nodes and a shared port mapper as child processes, and lets a test take
 * nodes down and bring them back. start() settles the settings of all nodes first, then launches
 * the first node alone and the rest together. A node's process pointer is its state: null means
 * down. launch() fills it and retire() empties it, moving the finished run to past_ so that its
 * output stays readable. Readiness has two parts: the node itself is up, and its running peers
 * have logged that they saw it.
 */
#include "support/rabbitmq_cluster.h"

#include <signal.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "support/loopback_port.h"

namespace test_support {
namespace {

using namespace std::chrono_literals;

// How long a running node may take to notice another one came (back) up.
constexpr auto kSeenTimeout = 30s;
// The persistent sessions' queues: replicated, on three nodes.
constexpr const char* kQueueConfig = "mqtt.durable_queue_type = quorum\n";

// Erlang nodes talk to each other only when their cookies match, so start() makes one and gives it
// to all nodes: 32 letters from A to Z, both ends included.
std::string randomCookie() {
    std::random_device random;
    std::uniform_int_distribution<int> letter('A', 'Z');
    std::string cookie;
    for (int i = 0; i < 32; ++i) cookie += static_cast<char>(letter(random));
    return cookie;
}

}  // namespace

std::unique_ptr<RabbitmqCluster> RabbitmqCluster::start(const std::filesystem::path& dir, std::size_t nodes,
                                                        std::string& error) {
    // Node 0 is launched below without a further check, so zero nodes have to be refused here.
    if (nodes == 0) {
        error = "a cluster needs a node";
        return nullptr;
    }
    // Every port of every node, and the port mapper's, different.
    std::set<std::uint16_t> taken;
    // Nothing holds a port between its being found free and being bound, so the same one may be
    // offered twice; the set refuses a repeat. After 20 tries the result is 0, which the loop
    // below turns into an error.
    auto freshPort = [&taken]() -> std::uint16_t {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const std::uint16_t port = freeLoopbackPort();
            if (port != 0 && taken.insert(port).second) return port;
        }
        return 0;
    };
    std::unique_ptr<RabbitmqCluster> cluster(new RabbitmqCluster());
    const std::uint16_t portMapperPort = freshPort();
    const std::string cookie = randomCookie();
    std::string firstName;
    for (std::size_t i = 0; i < nodes; ++i) {
        RabbitmqNodeSettings settings;
        settings.dir = dir / ("node-" + std::to_string(i + 1));
        settings.mqttPort = freshPort();
        settings.amqpPort = freshPort();
        settings.distributionPort = freshPort();
        settings.portMapperPort = portMapperPort;
        settings.moreConfig = kQueueConfig;
        settings.cookie = cookie;
        if (!portMapperPort || !settings.mqttPort || !settings.amqpPort || !settings.distributionPort) {
            error = "no free loopback port";
            return nullptr;
        }
        // The MQTT port makes the name unique: port 34567 gives vantorell-e2e-34567@localhost.
        settings.name = "vantorell-e2e-" + std::to_string(settings.mqttPort) + "@localhost";
        if (i == 0) {
            firstName = settings.name;
        } else {
            // A node that has never run joins the first; once it has data
            // it comes back to its cluster by itself.
            settings.moreConfig +=
                "cluster_formation.peer_discovery_backend = classic_config\n"
                "cluster_formation.classic_config.nodes.1 = " +
                firstName + "\n";
        }
        cluster->nodes_.push_back({std::move(settings), nullptr});
    }
    // The port mapper comes before any node, since nodes register their distribution ports with
    // it.
    cluster->portMapper_ = startPortMapper(portMapperPort, error);
    if (!cluster->portMapper_) return nullptr;
    // The first alone, then the others together: each of them finds the first up.
    if (!cluster->launch(0, error) || !cluster->waitUntilUp(0, error)) return nullptr;
    for (std::size_t i = 1; i < nodes; ++i) {
        if (!cluster->launch(i, error)) return nullptr;
    }
    const std::vector<std::size_t> fromStart(nodes, 0);
    for (std::size_t i = 1; i < nodes; ++i) {
        if (!cluster->waitUntilUp(i, error) || !cluster->waitUntilSeen(i, fromStart, error)) return nullptr;
    }
    return cluster;
}

RabbitmqCluster::~RabbitmqCluster() {
    // All at once, rather than one after the other.
    for (auto& node : nodes_) {
        if (node.process) ::kill(node.process->pid(), SIGTERM);
    }
    for (auto& node : nodes_) {
        if (node.process) node.process->stop();
    }
    // Last, so that it is still there while the nodes shut down.
    if (portMapper_) portMapper_->stop();
}

std::string RabbitmqCluster::url(std::size_t node) const { return "mqtt://127.0.0.1:" + std::to_string(port(node)); }

std::string RabbitmqCluster::urls() const {
    std::string list;
    for (std::size_t i = 0; i < size(); ++i) list += (i ? "," : "") + url(i);
    return list;
}

std::optional<std::size_t> RabbitmqCluster::nodeAt(std::string_view address) const {
    for (std::size_t i = 0; i < size(); ++i) {
        if (url(i) == address) return i;
    }
    return std::nullopt;
}

bool RabbitmqCluster::launch(std::size_t node, std::string& error) {
    // Overwrites the pointer, so the node must not be running; restart() returns early for one
    // that is.
    nodes_[node].process = launchRabbitmqNode(nodes_[node].settings, error);
    return nodes_[node].process != nullptr;
}

bool RabbitmqCluster::waitUntilUp(std::size_t node, std::string& error) {
    if (waitUntilRabbitmqNodeIsUp(*nodes_[node].process, nodes_[node].settings, error)) return true;
    // A node that did not come up is stopped and its output kept for the transcript. This also
    // leaves the pointer null, so restart() can launch the node again.
    retire(node);
    return false;
}

std::vector<std::size_t> RabbitmqCluster::lineCounts() const {
    std::vector<std::size_t> counts;
    for (const auto& node : nodes_) {
        counts.push_back(
            node.process ? node.process->lines(Stream::out).size() + node.process->lines(Stream::err).size() : 0);
    }
    return counts;
}

bool RabbitmqCluster::waitUntilSeen(std::size_t node, const std::vector<std::size_t>& from, std::string& error) {
    // Erlang quotes a node name that holds a '-'.
    const std::string seen = "rabbit on node " + name(node) + " up";
    const std::string seenQuoted = "rabbit on node '" + name(node) + "' up";
    for (std::size_t peer = 0; peer < size(); ++peer) {
        // Peers that are down can report nothing and are skipped; with none running the result is
        // true at once. Each peer gets its own 30 s, so two slow ones may take up to 60 s
        // together.
        if (peer == node || !running(peer)) continue;
        if (!nodes_[peer].process->waitForLineAt(
                Stream::out, [&](std::string_view line) { return line.ends_with(seen) || line.ends_with(seenQuoted); },
                kSeenTimeout, from[peer])) {
            error = name(peer) + " did not see " + name(node) + " come up:\n" + transcript();
            return false;
        }
    }
    return true;
}

void RabbitmqCluster::retire(std::size_t node) {
    if (!nodes_[node].process) return;
    nodes_[node].process->stop();
    // The moved-from pointer is null, which is what running() tests.
    past_.emplace_back(node, std::move(nodes_[node].process));
}

void RabbitmqCluster::stop(std::size_t node) { retire(node); }

void RabbitmqCluster::kill(std::size_t node) {
    // A node that is down has no pid to signal. The negative pid below addresses the whole process
    // group, so the node's children in it end too.
    if (!nodes_[node].process) return;
    ::kill(-nodes_[node].process->pid(), SIGKILL);
    retire(node);
}

bool RabbitmqCluster::restart(std::size_t node, std::string& error) {
    if (running(node)) return true;
    // Counted before the launch: a peer's output may still hold the "up" line of an earlier run of
    // this node, which must not count for the new one.
    const auto from = lineCounts();
    // A port of the node's last run may linger a moment after it has gone.
    bool up = false;
    for (int attempt = 0; attempt < 3 && !up; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(1s);
        up = launch(node, error) && waitUntilUp(node, error);
    }
    return up && waitUntilSeen(node, from, error);
}

bool RabbitmqCluster::publish(std::size_t node, const std::string& topic, const std::string& payload,
                              std::string& error) const {
    return publishWithMosquittoPub(port(node), topic, payload, error);
}

std::optional<std::vector<std::string>> RabbitmqCluster::runTool(std::size_t node, const std::string& tool,
                                                                 const std::vector<std::string>& arguments,
                                                                 std::string& error) const {
    return runRabbitmqTool(nodes_[node].settings, tool, arguments, error);
}

std::string RabbitmqCluster::transcript() const {
    std::string text;
    auto add = [&](std::size_t node, const ChildProcess& process, const char* which) {
        text += "--- node " + std::to_string(node + 1) + " (" + name(node) + "), " + which + " ---\n" +
                process.transcript();
    };
    // Earlier runs come first, in the order they were retired. Node numbers are printed from 1, to
    // match the folders node-1, node-2 and so on.
    for (const auto& [node, process] : past_) add(node, *process, "an earlier run");
    for (std::size_t i = 0; i < size(); ++i) {
        if (nodes_[i].process) add(i, *nodes_[i].process, "running");
    }
    if (portMapper_) text += portMapper_->transcript();
    return text;
}

}  // namespace test_support
