#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "child_process.h"

namespace e2e {

// One mosquitto broker on a free loopback port, anonymous, with its
// configuration in `dir`. It can be stopped and started again on the same port.
class MqttBroker {
public:
    static std::unique_ptr<MqttBroker> start(const std::filesystem::path& dir, std::string& error);
    ~MqttBroker();

    std::uint16_t port() const { return port_; }
    // "mqtt://127.0.0.1:PORT"
    std::string url() const;

    void stop();
    // Starts it again on the same port; false with the reason in error.
    bool restart(std::string& error);
    bool running() const { return process_ != nullptr; }

    // Publishes payload on topic (QoS 1) with mosquitto_pub; false with the reason in error.
    bool publish(const std::string& topic, const std::string& payload, std::string& error) const;

    std::string transcript() const { return process_ ? process_->transcript() : ""; }

private:
    MqttBroker(std::filesystem::path dir, std::uint16_t port) : dir_(std::move(dir)), port_(port) {}
    bool launch(std::string& error);

    std::filesystem::path dir_;
    std::uint16_t port_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace e2e
