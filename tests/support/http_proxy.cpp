/*
 * Runs tinyproxy as a child process and learns what it did from its log file. start picks a port
 * and has launch write the config, start the process and wait for the log to show it is ready.
 * After that requests and waitForRequest read the whole log again on each look, so no state is
 * kept between calls.
 */
#include "support/http_proxy.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "support/loopback_port.h"
#include "support/temp_dir.h"

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTinyproxy = "/usr/bin/tinyproxy";
constexpr auto kStartTimeout = 10s;
constexpr std::string_view kRequestMark = "]: Request (file descriptor ";

}  // namespace

std::unique_ptr<HttpProxy> HttpProxy::start(const std::filesystem::path& dir, std::string& error,
                                            std::optional<Credentials> required) {
    // A port is free only at the moment it is probed, and another program may take it before
    // tinyproxy binds it. Each attempt therefore takes a new one; after five, error holds the last
    // attempt's reason.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::uint16_t port = freeLoopbackPort();
        if (port == 0) {
            error = "no free loopback port";
            return nullptr;
        }
        std::unique_ptr<HttpProxy> proxy(new HttpProxy(dir, port));
        if (proxy->launch(required, error)) return proxy;
    }
    return nullptr;
}

HttpProxy::~HttpProxy() { stop(); }

void HttpProxy::stop() {
    // process_ is set only after a successful launch, so a proxy dropped by a failed attempt has
    // nothing to stop here.
    if (process_) process_->stop();
}

bool HttpProxy::launch(const std::optional<Credentials>& required, std::string& error) {
    std::filesystem::create_directories(dir_);
    // An earlier attempt or proxy may have used the same folder. Its "Accepting connections" line
    // would make the new process look ready at once.
    std::filesystem::remove(logFile());
    const auto config = dir_ / "tinyproxy.conf";
    {
        // The enclosing scope closes the file before tinyproxy is started to read it.
        std::ofstream out(config);
        // Loopback only, for this case's clients only; in the foreground (-d),
        // so the process is the case's to stop.
        out << "Port " << port_ << "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 60\nMaxClients 200\n"
            << "LogFile \"" << logFile().string() << "\"\nLogLevel Info\n"
            << "ViaProxyName \"" << kViaName << "\"\n";
        if (required) out << "BasicAuth " << required->user << " " << required->password << "\n";
        if (!out) {
            error = "cannot write " + config.string();
            return false;
        }
    }
    auto process = ChildProcess::start({{kTinyproxy, "-d", "-c", config.string()}, {}, {}}, error);
    if (!process) return false;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (log().find("Accepting connections") != std::string::npos) {
            process_ = std::move(process);
            return true;
        }
        // Serves as the pause between looks at the log, and ends the wait early when the process
        // has exited, for instance because the port was taken.
        if (process->waitForExit(50ms)) break;
    }
    process->stop();
    error = "tinyproxy did not start on port " + std::to_string(port_) + ":\n" + log() + process->transcript();
    return false;
}

std::string HttpProxy::log() const { return readFile(logFile()); }

std::vector<std::string> HttpProxy::requests() const {
    std::vector<std::string> found;
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);) {
        const auto mark = line.find(kRequestMark);
        if (mark == std::string::npos) continue;
        const auto colon = line.find("): ", mark);
        if (colon != std::string::npos) found.push_back(line.substr(colon + 3));
    }
    return found;
}

bool HttpProxy::waitForRequest(const std::string& part, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The log is checked at least once, even with a zero timeout. Requests made before the call
    // count too.
    do {
        for (const auto& request : requests()) {
            if (request.find(part) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

}  // namespace test_support
