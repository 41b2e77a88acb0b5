#include "support/mqtt_broker.h"

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>

#include "support/loopback_port.h"

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMosquitto = "/usr/sbin/mosquitto";
constexpr const char* kMosquittoPub = "/usr/bin/mosquitto_pub";
// The server script itself: the one in /usr/sbin insists on its own user.
constexpr const char* kRabbitmqServer = "/usr/lib/rabbitmq/bin/rabbitmq-server";
constexpr const char* kPortMapper = "/usr/bin/epmd";
constexpr auto kStartTimeout = 10s;
// An Erlang node boots in seconds, in tens of them on a busy sanitizer run.
constexpr auto kRabbitmqStartTimeout = 90s;

}  // namespace

std::unique_ptr<MqttBroker> MqttBroker::start(const std::filesystem::path& dir, std::string& error, Kind kind) {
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
    if (portMapper_) portMapper_->stop();
}

std::string MqttBroker::transcript() const {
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
    process_ = std::move(process);
    return true;
}

// A node of its own: its own name, data, cookie and port mapper, every
// listener on loopback, anonymous MQTT as the app speaks it.
bool MqttBroker::launchRabbitmq(std::string& error) {
    if (!portMapper_) {
        amqpPort_ = freeLoopbackPort();
        distributionPort_ = freeLoopbackPort();
        portMapperPort_ = freeLoopbackPort();
        if (!amqpPort_ || !distributionPort_ || !portMapperPort_) {
            error = "no free loopback port";
            return false;
        }
        // In the foreground, so that it ends with the test (as a daemon it would outlive it).
        portMapper_ = ChildProcess::start(
            {{kPortMapper, "-address", "127.0.0.1", "-port", std::to_string(portMapperPort_)}, {}, {}}, error);
        if (!portMapper_) return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(dir_ / "home", ignored);
    {
        std::ofstream config(dir_ / "rabbitmq.conf");
        config << "listeners.tcp.1 = 127.0.0.1:" << amqpPort_ << "\n"
               << "mqtt.listeners.tcp.1 = 127.0.0.1:" << port_ << "\n"
               << "mqtt.allow_anonymous = true\n";
        std::ofstream plugins(dir_ / "enabled_plugins");
        plugins << "[rabbitmq_mqtt].\n";
        if (!config || !plugins) {
            error = "cannot write the RabbitMQ configuration in " + dir_.string();
            return false;
        }
    }
    const std::string mqttPort = std::to_string(port_);
    ChildProcess::Options options{
        {kRabbitmqServer},
        {{"HOME", (dir_ / "home").string()},
         {"RABBITMQ_NODENAME", "vantorell-e2e-" + mqttPort + "@localhost"},
         {"RABBITMQ_CONFIG_FILE", (dir_ / "rabbitmq.conf").string()},
         {"RABBITMQ_ENABLED_PLUGINS_FILE", (dir_ / "enabled_plugins").string()},
         {"RABBITMQ_MNESIA_BASE", (dir_ / "mnesia").string()},
         {"RABBITMQ_LOG_BASE", (dir_ / "log").string()},
         {"RABBITMQ_LOGS", "-"},
         {"RABBITMQ_NODE_IP_ADDRESS", "127.0.0.1"},
         {"RABBITMQ_DIST_PORT", std::to_string(distributionPort_)},
         {"RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS", "-kernel inet_dist_use_interface {127,0,0,1}"},
         {"ERL_EPMD_ADDRESS", "127.0.0.1"},
         {"ERL_EPMD_PORT", std::to_string(portMapperPort_)}},
        {}};
    auto process = ChildProcess::start(options, error);
    if (!process) return false;
    const auto running = process->waitForLine(
        Stream::out, [](std::string_view line) { return line.find("Server startup complete") != line.npos; },
        kRabbitmqStartTimeout);
    if (!running) {
        process->stop();
        error = "RabbitMQ did not start on port " + mqttPort + ":\n" + process->transcript();
        return false;
    }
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
    if (!status || !status->exited || status->code != 0) {
        error = "mosquitto_pub failed:\n" + process->transcript();
        return false;
    }
    return true;
}

}  // namespace test_support
