/*
 * Runs a mosquitto broker as a child process and publishes to it through the mosquitto_pub client.
 * start() picks a port and hands over to launch(), which writes the configuration, spawns the
 * broker and waits for it to say it runs. restart() goes through launch() too but keeps port_, so
 * url() stays the same across a stop. process_ is set only by a launch that succeeded and cleared
 * by stop().
 */
#include "mqtt_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMosquitto = "/usr/sbin/mosquitto";
constexpr const char* kMosquittoPub = "/usr/bin/mosquitto_pub";
constexpr auto kStartTimeout = 10s;

// A port nobody listens on right now. Another program may still take it
// before the broker does; the broker then exits and the start is tried again.
std::uint16_t freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 in the zeroed address lets the kernel choose, and getsockname reads the choice back.
    // If either call fails, port stays 0, which start() takes as failure.
    std::uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

}  // namespace

std::unique_ptr<MqttBroker> MqttBroker::start(const std::filesystem::path& dir, std::string& error) {
    // Each attempt draws a new port, so one lost to another program is not tried again. After the
    // fifth failure, error holds the last attempt's reason.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint16_t port = freeLoopbackPort();
        if (port == 0) {
            error = "no free loopback port";
            return nullptr;
        }
        std::unique_ptr<MqttBroker> broker(new MqttBroker(dir, port));
        if (broker->launch(error)) return broker;
    }
    return nullptr;
}

MqttBroker::~MqttBroker() { stop(); }

std::string MqttBroker::url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

bool MqttBroker::launch(std::string& error) {
    const auto config = dir_ / "mosquitto.conf";
    {
        // The inner block closes the stream, so the configuration is flushed to disk before
        // mosquitto reads it.
        std::ofstream out(config);
        out << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\npersistence false\n";
        if (!out) {
            error = "cannot write " + config.string();
            return false;
        }
    }
    auto process = ChildProcess::start({{kMosquitto, "-c", config.string()}, {}, {}}, error);
    if (!process) return false;
    // mosquitto says it runs once its listener is open; it exits if the port is taken.
    const auto running = process->waitForLine(
        Stream::err, [](std::string_view line) { return line.ends_with(" running"); }, kStartTimeout);
    if (!running) {
        process->stop();
        error = "mosquitto did not start on port " + std::to_string(port_) + ":\n" + process->transcript();
        return false;
    }
    // Kept only now, so running() stays false after a failed launch.
    process_ = std::move(process);
    return true;
}

void MqttBroker::stop() {
    if (!process_) return;
    process_->stop();
    process_.reset();
}

bool MqttBroker::restart(std::string& error) {
    stop();
    // The old listener's port may linger a moment after the process has gone.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (launch(error)) return true;
        // Twenty pauses of 250 ms give the port about 5 s, besides the time the launches take.
        std::this_thread::sleep_for(250ms);
    }
    return false;
}

bool MqttBroker::publish(const std::string& topic, const std::string& payload, std::string& error) const {
    auto process = ChildProcess::start(
        {{kMosquittoPub, "-h", "127.0.0.1", "-p", std::to_string(port_), "-q", "1", "-t", topic, "-m", payload},
         {},
         {}},
        error);
    if (!process) return false;
    const auto status = process->waitForExit(kStartTimeout);
    // No status means the client outlasted the timeout. process_ is not consulted, so a stopped
    // broker shows up here as the client's failure.
    if (!status || !status->exited || status->code != 0) {
        error = "mosquitto_pub failed:\n" + process->transcript();
        return false;
    }
    return true;
}

}  // namespace e2e
