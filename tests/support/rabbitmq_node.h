#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace test_support {

// One RabbitMQ node with its MQTT plugin, as the tests run it: its own name,
// HOME, data and logs in `dir`, every listener on loopback, anonymous MQTT as
// the app speaks it. MqttBroker runs one alone; RabbitmqCluster joins several.
struct RabbitmqNodeSettings {
    std::filesystem::path dir;
    std::string name;  // "NAME@localhost"
    std::uint16_t mqttPort = 0;
    std::uint16_t amqpPort = 0;
    std::uint16_t distributionPort = 0;
    // The Erlang port mapper the node registers with (and its peers look it up in).
    std::uint16_t portMapperPort = 0;
    // Lines added to its rabbitmq.conf.
    std::string moreConfig;
    // The Erlang cookie, the same on every node of a cluster; empty: the node makes its own.
    std::string cookie;
};

// An Erlang node boots in seconds, in tens of them on a busy sanitizer run.
inline constexpr std::chrono::milliseconds kRabbitmqStartTimeout = std::chrono::seconds(90);

// Writes the node's files and starts it, without waiting for it to be up.
std::unique_ptr<ChildProcess> launchRabbitmqNode(const RabbitmqNodeSettings& settings, std::string& error);
// Waits until a launched node says it is up; otherwise stops it and says why in error.
bool waitUntilRabbitmqNodeIsUp(ChildProcess& node, const RabbitmqNodeSettings& settings, std::string& error);

// The Erlang port mapper on 127.0.0.1:port, in the foreground, so that it
// ends with the test (as a daemon it would outlive it).
std::unique_ptr<ChildProcess> startPortMapper(std::uint16_t port, std::string& error);

// Runs one of RabbitMQ's command-line tools (rabbitmqctl, rabbitmq-queues,
// ...) against the node, with the node's cookie and port mapper; the lines of
// its standard output, or nothing with the reason in error.
std::optional<std::vector<std::string>> runRabbitmqTool(const RabbitmqNodeSettings& settings, const std::string& tool,
                                                        const std::vector<std::string>& arguments, std::string& error);

// Publishes payload on topic at QoS 1 through the MQTT listener on
// 127.0.0.1:port with mosquitto_pub, which waits for the broker's PUBACK;
// false with the reason in error.
bool publishWithMosquittoPub(std::uint16_t port, const std::string& topic, const std::string& payload,
                             std::string& error);

}  // namespace test_support
