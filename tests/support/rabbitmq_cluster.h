#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/rabbitmq_node.h"

namespace test_support {

// RabbitMQ nodes (with the MQTT plugin) on loopback, joined into one cluster
// as a service that needs more than one broker runs them: each node has its
// own name, HOME, data and MQTT, AMQP and distribution ports, all of them one
// cookie and one Erlang port mapper of the cluster's own. Nodes can be
// stopped, or killed, and started again with their data.
//
// The MQTT plugin keeps a persistent session's subscriptions and messages in a
// durable queue; here a quorum queue (mqtt.durable_queue_type = quorum), with
// replicas on three nodes (RabbitMQ's default), which lives on while two of
// them do.
// (The default, a classic queue, lives on the node the client first came to:
// while that node is down, the client is refused its subscription everywhere
// and what is published to it is dropped.)
class RabbitmqCluster {
public:
    // Boots `nodes` nodes: the first, which forms the cluster, then the
    // others at once, which join it. Some 20 s: once per suite, not per case.
    static std::unique_ptr<RabbitmqCluster> start(const std::filesystem::path& dir, std::size_t nodes,
                                                  std::string& error);
    ~RabbitmqCluster();
    RabbitmqCluster(const RabbitmqCluster&) = delete;
    RabbitmqCluster& operator=(const RabbitmqCluster&) = delete;

    std::size_t size() const { return nodes_.size(); }
    // "NAME@localhost"
    const std::string& name(std::size_t node) const { return nodes_[node].settings.name; }
    std::uint16_t port(std::size_t node) const { return nodes_[node].settings.mqttPort; }
    // "mqtt://127.0.0.1:PORT"
    std::string url(std::size_t node) const;
    // Every node's, comma-separated, as --push-broker takes them.
    std::string urls() const;
    // The node with this URL, as url() writes it.
    std::optional<std::size_t> nodeAt(std::string_view url) const;

    bool running(std::size_t node) const { return nodes_[node].process != nullptr; }
    // Shuts the node down as its operator would (SIGTERM): it closes its
    // clients' connections and hands its queues' leadership on.
    void stop(std::size_t node);
    // Ends it at once (SIGKILL on its process group), as a machine that fails.
    void kill(std::size_t node);
    // Starts a stopped node again on its ports, with its data; true once it
    // is up and every other running node has seen it come back.
    bool restart(std::size_t node, std::string& error);

    // Publishes at QoS 1 through the node's MQTT listener; false with the reason in error.
    bool publish(std::size_t node, const std::string& topic, const std::string& payload, std::string& error) const;
    // One of RabbitMQ's tools (rabbitmqctl, rabbitmq-queues, ...) against the
    // node, about a second each: the lines it printed, or nothing with the
    // reason in error.
    std::optional<std::vector<std::string>> runTool(std::size_t node, const std::string& tool,
                                                    const std::vector<std::string>& arguments,
                                                    std::string& error) const;

    // Everything every node printed, this run and the ones before, and the port mapper.
    std::string transcript() const;

private:
    struct Node {
        RabbitmqNodeSettings settings;
        std::unique_ptr<ChildProcess> process;
    };
    RabbitmqCluster() = default;
    bool launch(std::size_t node, std::string& error);
    bool waitUntilUp(std::size_t node, std::string& error);
    // Waits until `node`'s peers say they saw it come up, in lines from `from` on (per peer).
    bool waitUntilSeen(std::size_t node, const std::vector<std::size_t>& from, std::string& error);
    std::vector<std::size_t> lineCounts() const;
    void retire(std::size_t node);

    std::unique_ptr<ChildProcess> portMapper_;
    std::vector<Node> nodes_;
    // The runs of nodes that were stopped, for the transcript.
    std::vector<std::pair<std::size_t, std::unique_ptr<ChildProcess>>> past_;
};

}  // namespace test_support
