#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace test_support {

// One tinyproxy of a case's own on a free loopback port, with its own
// config and log in `dir`; it names itself in the Via field of what it
// passes on (kViaName).
class HttpProxy {
public:
    static constexpr const char* kViaName = "vantorell-test-proxy";
    struct Credentials {
        std::string user;
        std::string password;
    };
    // With credentials, a request without them is answered 407.
    static std::unique_ptr<HttpProxy> start(const std::filesystem::path& dir, std::string& error,
                                            std::optional<Credentials> required = std::nullopt);
    ~HttpProxy();

    std::uint16_t port() const { return port_; }
    // What each request asked the proxy for, in order, as its log has it:
    // "GET http://127.0.0.1:PORT/path HTTP/1.1", "CONNECT 127.0.0.1:PORT HTTP/1.1".
    std::vector<std::string> requests() const;
    // The first request whose line contains `part`, within timeout.
    bool waitForRequest(const std::string& part, std::chrono::milliseconds timeout) const;
    std::string log() const;
    void stop();

private:
    HttpProxy(std::filesystem::path dir, std::uint16_t port) : dir_(std::move(dir)), port_(port) {}
    bool launch(const std::optional<Credentials>& required, std::string& error);
    std::filesystem::path logFile() const { return dir_ / "tinyproxy.log"; }

    std::filesystem::path dir_;
    std::uint16_t port_;
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace test_support
