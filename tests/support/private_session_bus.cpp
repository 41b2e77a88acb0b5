/*
 * Runs a private dbus-daemon out of a temporary folder and questions it through the gdbus program.
 * start() writes a configuration, launches the daemon and takes the bus address from its output;
 * gdbus() and applyTo() then work by putting that address in a child's environment. The two waits
 * poll nameHasOwner(), which keeps "no answer" apart from "no owner".
 */
#include "support/private_session_bus.h"

#include <fstream>
#include <thread>

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kGdbus = "/usr/bin/gdbus";
constexpr auto kCallTimeout = 10s;

}  // namespace

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::start(std::string& error) { return start(error, false); }

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::startWithServices(std::string& error) {
    return start(error, true);
}

std::unique_ptr<PrivateSessionBus> PrivateSessionBus::start(std::string& error, bool withServices) {
    std::unique_ptr<PrivateSessionBus> bus(new PrivateSessionBus);
    const auto config = bus->dir_.path() / "bus.conf";
    // Without services this stays empty, the configuration names no service folder, and
    // serviceDir() is an empty path.
    std::string services;
    if (withServices) {
        bus->serviceDir_ = bus->dir_.path() / "services";
        std::filesystem::create_directory(bus->serviceDir_);
        services = "  <servicedir>" + bus->serviceDir_.string() + "</servicedir>\n";
    }
    // The session bus's own policy, without its service directories.
    std::ofstream(config) << "<busconfig>\n"
                          << "  <type>session</type>\n"
                          << services << "  <listen>unix:dir=" << bus->dir_.path().string() << "</listen>\n"
                          << "  <auth>EXTERNAL</auth>\n"
                          << "  <policy context=\"default\">\n"
                          << "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          << "    <allow eavesdrop=\"true\"/>\n"
                          << "    <allow own=\"*\"/>\n"
                          << "  </policy>\n"
                          << "</busconfig>\n";
    // --nofork keeps the daemon as the direct child, so that stop() in the destructor reaches it,
    // and --print-address=1 writes the address to stdout, where the wait below looks for it.
    bus->daemon_ = ChildProcess::start(
        {{kDbusDaemon, "--config-file=" + config.string(), "--nofork", "--print-address=1"}, {}, {}}, error);
    if (!bus->daemon_) return nullptr;
    const auto address = bus->daemon_->waitForLine(
        Stream::out, [](std::string_view line) { return line.starts_with("unix:"); }, kCallTimeout);
    if (!address) {
        error = "the private session bus did not start:\n" + bus->daemon_->transcript();
        return nullptr;
    }
    bus->address_ = *address;
    return bus;
}

PrivateSessionBus::~PrivateSessionBus() {
    if (daemon_) daemon_->stop();
}

void PrivateSessionBus::applyTo(ChildProcess::Options& options) const {
    options.setEnvironment.emplace_back("DBUS_SESSION_BUS_ADDRESS", address_);
}

std::optional<std::string> PrivateSessionBus::gdbus(std::vector<std::string> arguments, std::string& error) const {
    // The program's path has to come first, as it is argv[0]: {"call", "--session"} becomes gdbus
    // call --session.
    arguments.insert(arguments.begin(), kGdbus);
    ChildProcess::Options options{std::move(arguments), {}, {}};
    applyTo(options);
    return runToEnd(options, kCallTimeout, error);
}

std::optional<bool> PrivateSessionBus::nameHasOwner(const std::string& name) const {
    std::string ignored;
    const auto reply = gdbus({"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                              "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name},
                             ignored);
    if (!reply) return std::nullopt;
    // gdbus prints (true,) or (false,). Any other text counts as no answer, like a failed call.
    if (reply->find("true") != std::string::npos) return true;
    if (reply->find("false") != std::string::npos) return false;
    return std::nullopt;
}

bool PrivateSessionBus::waitForOwner(const std::string& name, ChildProcess& starter,
                                     std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // An absent answer does not equal true, so a failed query just means another round.
        if (nameHasOwner(name) == true) return true;
        // Doubles as the pause between queries, up to 100 ms.
        if (starter.waitForExit(100ms)) return false;
    }
    return false;
}

bool PrivateSessionBus::waitForNoOwner(const std::string& name, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // An absent answer does not equal false either: a bus that cannot be asked is not taken
        // for a name without an owner.
        if (nameHasOwner(name) == false) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

}  // namespace test_support
