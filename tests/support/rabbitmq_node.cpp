/*
 * Runs RabbitMQ nodes and the command-line programs that talk to them as child processes,
 * described by one RabbitmqNodeSettings. A node is launched first and then waited for, so a caller
 * can launch several before it waits for one. The server and the tools find each other through the
 * same settings: the node name, the port mapper's port and the HOME that holds the Erlang cookie.
 * Failures come back as an empty result or false with a text in `error`, which includes the
 * child's transcript once a child has run.
 */
#include "support/rabbitmq_node.h"

#include <fstream>
#include <system_error>

#include "support/loopback_port.h"

namespace test_support {
namespace {

using namespace std::chrono_literals;

// The scripts themselves: the ones in /usr/sbin insist on their own user.
constexpr const char* kRabbitmqScripts = "/usr/lib/rabbitmq/bin/";
constexpr const char* kPortMapper = "/usr/bin/epmd";
constexpr const char* kMosquittoPub = "/usr/bin/mosquitto_pub";
constexpr auto kPublishTimeout = 10s;
// A command-line tool boots an Erlang node of its own: about a second.
constexpr auto kToolTimeout = 60s;

// The server and the tools both get this folder as HOME. Erlang looks there for .erlang.cookie, so
// using one path for both is what lets a tool log in to the node.
std::filesystem::path homeOf(const RabbitmqNodeSettings& settings) { return settings.dir / "home"; }

// Erlang refuses a cookie file that others may read.
bool writeCookie(const RabbitmqNodeSettings& settings, std::string& error) {
    const auto path = homeOf(settings) / ".erlang.cookie";
    std::error_code ignored;
    // An existing cookie is kept, so a node can be launched again in the same folder. The file is
    // left read-only below, and opening it for writing a second time would normally fail.
    if (settings.cookie.empty() || std::filesystem::exists(path, ignored)) return true;
    {
        std::ofstream out(path);
        out << settings.cookie;
        if (!out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    // The inner block has closed the file by now, so the text is on disk before the mode changes.
    // The call replaces the whole mode: only the owner's read bit remains (0400).
    std::filesystem::permissions(path, std::filesystem::perms::owner_read, ignored);
    return true;
}

}  // namespace

std::unique_ptr<ChildProcess> launchRabbitmqNode(const RabbitmqNodeSettings& settings, std::string& error) {
    std::error_code ignored;
    // Creates `dir` as well, being the parent of home. An error is not looked at here: if the
    // folder is missing, opening the two files below fails and is reported there.
    std::filesystem::create_directories(homeOf(settings), ignored);
    {
        // The block closes both files before the server is started, since buffered text might
        // otherwise not be there when the server reads them.
        std::ofstream config(settings.dir / "rabbitmq.conf");
        config << "listeners.tcp.1 = 127.0.0.1:" << settings.amqpPort << "\n"
               << "mqtt.listeners.tcp.1 = 127.0.0.1:" << settings.mqttPort << "\n"
               << "mqtt.allow_anonymous = true\n"
               << settings.moreConfig;
        std::ofstream plugins(settings.dir / "enabled_plugins");
        // An Erlang term, a list ended by a full stop; the server cannot parse the file without
        // that stop.
        plugins << "[rabbitmq_mqtt].\n";
        if (!config || !plugins) {
            error = "cannot write the RabbitMQ configuration in " + settings.dir.string();
            return nullptr;
        }
    }
    if (!writeCookie(settings, error)) return nullptr;
    // Everything the node would otherwise take from system-wide defaults is pointed into `dir` or
    // at loopback. RABBITMQ_LOGS set to "-" sends the log to standard output, where
    // waitUntilRabbitmqNodeIsUp looks for the startup line; with a log file it would wait in vain.
    ChildProcess::Options options{
        {std::string(kRabbitmqScripts) + "rabbitmq-server"},
        {{"HOME", homeOf(settings).string()},
         {"RABBITMQ_NODENAME", settings.name},
         {"RABBITMQ_CONFIG_FILE", (settings.dir / "rabbitmq.conf").string()},
         {"RABBITMQ_ENABLED_PLUGINS_FILE", (settings.dir / "enabled_plugins").string()},
         {"RABBITMQ_MNESIA_BASE", (settings.dir / "mnesia").string()},
         {"RABBITMQ_LOG_BASE", (settings.dir / "log").string()},
         {"RABBITMQ_LOGS", "-"},
         {"RABBITMQ_NODE_IP_ADDRESS", "127.0.0.1"},
         {"RABBITMQ_DIST_PORT", std::to_string(settings.distributionPort)},
         {"RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS", "-kernel inet_dist_use_interface {127,0,0,1}"},
         {"ERL_EPMD_ADDRESS", "127.0.0.1"},
         {"ERL_EPMD_PORT", std::to_string(settings.portMapperPort)}},
        {}};
    return ChildProcess::start(options, error);
}

bool waitUntilRabbitmqNodeIsUp(ChildProcess& node, const RabbitmqNodeSettings& settings, std::string& error) {
    // Depends on the log going to standard output, as launchRabbitmqNode sets it up. The text is
    // matched anywhere in the line because log lines start with a time and a level.
    const auto up = node.waitForLine(
        Stream::out, [](std::string_view line) { return line.find("Server startup complete") != line.npos; },
        kRabbitmqStartTimeout);
    if (up) return true;
    // A node that failed to come up is stopped here, so the caller gets false and no half-started
    // broker holding its ports.
    node.stop();
    error = "RabbitMQ node " + settings.name + " did not start on port " + std::to_string(settings.mqttPort) + ":\n" +
            node.transcript();
    return false;
}

std::unique_ptr<ChildProcess> startPortMapper(std::uint16_t port, std::string& error) {
    return ChildProcess::start({{kPortMapper, "-address", "127.0.0.1", "-port", std::to_string(port)}, {}, {}}, error);
}

std::optional<std::vector<std::string>> runRabbitmqTool(const RabbitmqNodeSettings& settings, const std::string& tool,
                                                        const std::vector<std::string>& arguments, std::string& error) {
    // The tool is an Erlang node too, on loopback like the broker's.
    const std::uint16_t port = freeLoopbackPort();
    // Port 0 is how freeLoopbackPort reports that it found none.
    if (port == 0) {
        error = "no free loopback port";
        return std::nullopt;
    }
    // The node is named before the caller's arguments: tool "rabbitmqctl" with {"status"} becomes
    // "rabbitmqctl -n NAME@localhost status".
    std::vector<std::string> argv{std::string(kRabbitmqScripts) + tool, "-n", settings.name};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The lowest and highest distribution port are the same number, which pins the tool to the one
    // port just found. ERL_EPMD_PORT has to match the node's, or the tool asks another port mapper
    // and does not find the node.
    auto process = ChildProcess::start({std::move(argv),
                                        {{"HOME", homeOf(settings).string()},
                                         {"ERL_EPMD_PORT", std::to_string(settings.portMapperPort)},
                                         {"RABBITMQ_CTL_DIST_PORT_MIN", std::to_string(port)},
                                         {"RABBITMQ_CTL_DIST_PORT_MAX", std::to_string(port)},
                                         {"RABBITMQ_CTL_ERL_ARGS", "-kernel inet_dist_use_interface {127,0,0,1}"}},
                                        {}},
                                       error);
    if (!process) return std::nullopt;
    const auto status = process->waitForExit(kToolTimeout);
    // Success needs all three: a status within the time limit, a normal exit and code 0. The
    // transcript goes into `error` before the process is stopped.
    if (!status || !status->exited || status->code != 0) {
        error = tool + " failed:\n" + process->transcript();
        process->stop();
        return std::nullopt;
    }
    return process->lines(Stream::out);
}

bool publishWithMosquittoPub(std::uint16_t port, const std::string& topic, const std::string& payload,
                             std::string& error) {
    // Topic and payload are separate arguments with no shell in between, so spaces and quotes in
    // them need no escaping.
    auto process = ChildProcess::start(
        {{kMosquittoPub, "-h", "127.0.0.1", "-p", std::to_string(port), "-q", "1", "-t", topic, "-m", payload}, {}, {}},
        error);
    if (!process) return false;
    const auto status = process->waitForExit(kPublishTimeout);
    // At QoS 1 the client exits after the broker's acknowledgement, so code 0 means the broker has
    // taken the message, not merely that it was sent.
    if (!status || !status->exited || status->code != 0) {
        error = "mosquitto_pub to port " + std::to_string(port) + " failed:\n" + process->transcript();
        process->stop();
        return false;
    }
    return true;
}

}  // namespace test_support
