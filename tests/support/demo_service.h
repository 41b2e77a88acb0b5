#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"

namespace test_support {

// One demo-service process on a free loopback port. Pages tell tests what they
// saw through "report: <text>" lines on its stdout.
class DemoService {
public:
    // On a free port, or on `port` when one is given.
    static std::unique_ptr<DemoService> start(std::string& error, std::uint16_t port = 0);

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by pathAndQuery, which starts with "/".
    std::string url(std::string_view pathAndQuery) const;

    struct Report {
        size_t position;   // of its line in the service's output: later reports come after
        std::string text;  // what follows "<topic> "
    };

    // The first report on topic, at or after position from, that satisfies accept.
    // A page's reports arrive in the order it sent them.
    std::optional<Report> waitForReport(std::string_view topic, const std::function<bool(std::string_view)>& accept,
                                        std::chrono::milliseconds timeout, size_t from = 0);
    // The rest of every report on topic so far.
    std::vector<std::string> reports(std::string_view topic) const;

    ChildProcess& process() { return *process_; }

private:
    DemoService(std::unique_ptr<ChildProcess> process, std::uint16_t port);

    std::unique_ptr<ChildProcess> process_;
    std::uint16_t port_;
};

}  // namespace test_support
