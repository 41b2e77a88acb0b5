/*
 * Runs one MQTT broker, mosquitto or RabbitMQ, behind the same interface. start tries ports until
 * launch succeeds, and launch hands over to the function for the kind. process_ is set only when
 * the broker is ready and cleared by stop, so it doubles as the running state. The port, and for
 * RabbitMQ the port mapper, belong to the object and survive a stop, which lets restart bring the
 * broker back at the same url.
 */
#include "support/mqtt_broker.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "support/loopback_port.h"
#include "support/rabbitmq_node.h"

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMosquitto = "/usr/sbin/mosquitto";
constexpr auto kStartTimeout = 10s;

}  // namespace

std::unique_ptr<MqttBroker> MqttBroker::start(const std::filesystem::path& dir, std::string& error, Kind kind) {
    // The probed port can be taken before the broker binds it. Each attempt builds a new object,
    // so RabbitMQ's other ports and its port mapper are new as well, and a failed attempt's mapper
    // is stopped by its destructor.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint16_t port = freeLoopbackPort();
        if (port == 0) {
            error = "no free loopback port";
            return nullptr;
        }
        std::unique_ptr<MqttBroker> broker(new MqttBroker(dir, kind, port));
        if (broker->launch(error)) return broker;
    }
    return nullptr;
}

const char* describe(MqttBroker::Kind kind) { return kind == MqttBroker::Kind::rabbitmq ? "RabbitMQ" : "mosquitto"; }

void PrintTo(MqttBroker::Kind kind, std::ostream* os) { *os << describe(kind); }

MqttBroker::~MqttBroker() {
    stop();
    // stop leaves the port mapper running for a restart, so it is ended here, after the node that
    // uses it.
    if (portMapper_) portMapper_->stop();
}

std::string MqttBroker::transcript() const {
    // After stop there is no process_, and its output is gone with it; what remains is the port
    // mapper's.
    std::string text = process_ ? process_->transcript() : "";
    if (portMapper_) text += portMapper_->transcript();
    return text;
}

std::string MqttBroker::url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

bool MqttBroker::launch(std::string& error) {
    return kind_ == Kind::rabbitmq ? launchRabbitmq(error) : launchMosquitto(error);
}

bool MqttBroker::launchMosquitto(std::string& error) {
    const auto config = dir_ / "mosquitto.conf";
    {
        std::ofstream out(config);
        // Without persistence, retained messages and sessions do not outlive a restart.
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
    // Handed over only now, so running() is never true for a broker that failed to start.
    process_ = std::move(process);
    return true;
}

// A node of its own: its own name, data, cookie and port mapper.
bool MqttBroker::launchRabbitmq(std::string& error) {
    // Done on the first launch only. A restart finds the mapper running and keeps all three ports;
    // if the mapper failed to start, the next launch picks new ones.
    if (!portMapper_) {
        amqpPort_ = freeLoopbackPort();
        distributionPort_ = freeLoopbackPort();
        portMapperPort_ = freeLoopbackPort();
        if (!amqpPort_ || !distributionPort_ || !portMapperPort_) {
            error = "no free loopback port";
            return false;
        }
        portMapper_ = startPortMapper(portMapperPort_, error);
        if (!portMapper_) return false;
    }
    RabbitmqNodeSettings settings;
    settings.dir = dir_;
    // Built from the port, so brokers running side by side get different names and a restart keeps
    // its own: port 41000 gives vantorell-e2e-41000@localhost.
    settings.name = "vantorell-e2e-" + std::to_string(port_) + "@localhost";
    settings.mqttPort = port_;
    settings.amqpPort = amqpPort_;
    settings.distributionPort = distributionPort_;
    settings.portMapperPort = portMapperPort_;
    auto process = launchRabbitmqNode(settings, error);
    // The null check comes first, as the wait dereferences the process.
    if (!process || !waitUntilRabbitmqNodeIsUp(*process, settings, error)) return false;
    process_ = std::move(process);
    return true;
}

void MqttBroker::stop() {
    if (!process_) return;
    process_->stop();
    // Makes running() false and a second stop do nothing.
    process_.reset();
}

bool MqttBroker::restart(std::string& error) {
    stop();
    // The old listener's port may linger a moment after the process has gone.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Up to 20 launches with 250 ms after each failed one, so about 5 s of pauses besides the
        // launches' own waits. On failure error tells of the last one.
        if (launch(error)) return true;
        std::this_thread::sleep_for(250ms);
    }
    return false;
}

bool MqttBroker::publish(const std::string& topic, const std::string& payload, std::string& error) const {
    return publishWithMosquittoPub(port_, topic, payload, error);
}

}  // namespace test_support
