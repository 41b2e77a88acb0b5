#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "support/child_process.h"

namespace test_support {

// One MQTT broker on a free loopback port, anonymous, with its configuration
// and data in `dir`. It can be stopped and started again on the same port.
// mosquitto is the single broker a small service runs; RabbitMQ (with its MQTT
// plugin) is one a service moves to when it needs a cluster.
class MqttBroker {
public:
    enum class Kind { mosquitto, rabbitmq };

    static std::unique_ptr<MqttBroker> start(const std::filesystem::path& dir, std::string& error,
                                             Kind kind = Kind::mosquitto);
    ~MqttBroker();

    Kind kind() const { return kind_; }
    std::uint16_t port() const { return port_; }
    // "mqtt://127.0.0.1:PORT"
    std::string url() const;

    void stop();
    // Starts it again on the same port; false with the reason in error.
    bool restart(std::string& error);
    bool running() const { return process_ != nullptr; }

    // Publishes payload on topic (QoS 1) with mosquitto_pub; false with the reason in error.
    bool publish(const std::string& topic, const std::string& payload, std::string& error) const;

    std::string transcript() const;

private:
    MqttBroker(std::filesystem::path dir, Kind kind, std::uint16_t port)
        : dir_(std::move(dir)), kind_(kind), port_(port) {}
    bool launch(std::string& error);
    bool launchMosquitto(std::string& error);
    bool launchRabbitmq(std::string& error);

    std::filesystem::path dir_;
    Kind kind_;
    std::uint16_t port_;
    // RabbitMQ's other listeners (AMQP, Erlang distribution, the port mapper),
    // on loopback like the MQTT one; chosen once, kept across restarts.
    std::uint16_t amqpPort_ = 0;
    std::uint16_t distributionPort_ = 0;
    std::uint16_t portMapperPort_ = 0;
    std::unique_ptr<ChildProcess> portMapper_;
    std::unique_ptr<ChildProcess> process_;
};

const char* describe(MqttBroker::Kind kind);
// For test names and messages.
void PrintTo(MqttBroker::Kind kind, std::ostream* os);

}  // namespace test_support
