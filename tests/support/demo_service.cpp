/*
 * Runs the demo service as a child process and talks to tests through what it prints. start()
 * hands out an object only after the line with the address has been read and checked, so url() can
 * rely on port_. Later lines are picked out by topic, either waited for or listed, and returned
 * without their prefix.
 */
#include "support/demo_service.h"

#include <charconv>

#include "support/paths.h"

namespace test_support {
namespace {

constexpr std::string_view kListening = "listening on http://127.0.0.1:";
constexpr std::string_view kReport = "report: ";
constexpr auto kStartTimeout = std::chrono::seconds(20);

// The space at the end keeps topics apart: "report: log " does not match a line that begins
// "report: login ".
std::string reportPrefix(std::string_view topic) { return std::string(kReport) + std::string(topic) + " "; }

}  // namespace

// With port 0 any port from 1 to 65535 is accepted; otherwise the service must name the one asked
// for. On failure the process object goes out of scope, which stops the service.
std::unique_ptr<DemoService> DemoService::start(std::string& error, std::uint16_t port) {
    auto process = ChildProcess::start({{paths::kDemoService, "--port", std::to_string(port)}, {}, {}}, error);
    if (!process) return nullptr;
    const auto line = process->waitForLine(
        Stream::out, [](std::string_view l) { return l.starts_with(kListening); }, kStartTimeout);
    if (!line) {
        error = "the demo service did not say where it listens:\n" + process->transcript();
        return nullptr;
    }
    const std::string_view rest = std::string_view(*line).substr(kListening.size());
    unsigned listening = 0;
    // For "8080/" this reads 8080 and leaves end at the slash, the only text allowed after the
    // number. Reading into an unsigned lets 70000 fail the range check instead of wrapping in the
    // cast below.
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), listening);
    if (ec != std::errc() || listening == 0 || listening > 65535 ||
        std::string_view(end, rest.data() + rest.size()) != "/" || (port != 0 && listening != port)) {
        error = "unexpected listening line: " + *line;
        return nullptr;
    }
    return std::unique_ptr<DemoService>(new DemoService(std::move(process), static_cast<std::uint16_t>(listening)));
}

DemoService::DemoService(std::unique_ptr<ChildProcess> process, std::uint16_t port)
    : process_(std::move(process)), port_(port) {}

std::string DemoService::url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

// from and the returned position count the lines of both streams, not just reports. accept sees
// the text after the prefix and runs under the process's lock, so it must not call reports().
std::optional<DemoService::Report> DemoService::waitForReport(std::string_view topic,
                                                              const std::function<bool(std::string_view)>& accept,
                                                              std::chrono::milliseconds timeout, size_t from) {
    const std::string prefix = reportPrefix(topic);
    const auto line = process_->waitForLineAt(
        Stream::out, [&](std::string_view l) { return l.starts_with(prefix) && accept(l.substr(prefix.size())); },
        timeout, from);
    if (!line) return std::nullopt;
    return Report{line->position, line->text.substr(prefix.size())};
}

std::vector<std::string> DemoService::reports(std::string_view topic) const {
    const std::string prefix = reportPrefix(topic);
    std::vector<std::string> out;
    for (const auto& line : process_->lines(Stream::out)) {
        if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
    }
    return out;
}

}  // namespace test_support
