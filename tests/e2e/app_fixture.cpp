#include "app_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>

#include "support/paths.h"

namespace e2e {

std::optional<ReportedSize> reportedSize(DemoService& service, size_t from,
                                         const std::function<bool(const ReportedSize&)>& accept) {
    std::optional<ReportedSize> seen;
    const auto report = service.waitForReport(
        "size",
        [&](std::string_view text) {
            ReportedSize size;
            if (std::sscanf(std::string(text).c_str(), "%dx%d", &size.width, &size.height) != 2) return false;
            seen = size;
            return !accept || accept(size);
        },
        kPageTimeout, from);
    if (!report) return std::nullopt;
    seen->position = report->position;
    return seen;
}

ChildProcess::Options appOptions(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), paths::kApp);
    // GTK and GLib keep some allocations for the life of the process by design.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = asan && *asan ? std::string(asan) + ":detect_leaks=0" : "detect_leaks=0";
    // libadwaita asks a Settings portal for the colour scheme before GSettings.
    // A portal is started by the session bus, with the bus's environment, and
    // would answer with the machine's desktop, not the case's (DesktopHome).
    return {std::move(arguments), {{"ASAN_OPTIONS", asanOptions}, {"ADW_DISABLE_PORTAL", "1"}}, {}};
}

namespace {

// GLib's log line for a warning or a critical of any domain, from the app or
// from a process it started: "(prog:PID): Gtk-WARNING **: ..." or, without a
// domain, "** (prog:PID): WARNING **: ...".
bool isGLibComplaint(const std::string& line) {
    static const std::regex form(R"(\([^():]+:[0-9]+\): ([A-Za-z0-9_.+-]+-)?(WARNING|CRITICAL) \*\*)");
    return std::regex_search(line, form);
}

// An auxiliary process of the engine's that was still starting in its sandbox
// when the case stopped the app says so once the app is gone before it could
// send its process id ("Error writing credentials to socket: ... Broken
// pipe"): the engine's race at exit, not a complaint about the app.
bool isEngineExitRace(const std::string& line) {
    return line.find("Error writing credentials to socket") != std::string::npos &&
           line.find("Broken pipe") != std::string::npos;
}

}  // namespace

::testing::AssertionResult pressKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"/usr/bin/xdotool", "key", "--delay", "150"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    std::string error;
    if (!runToEnd({argv, {}, {}}, kExitTimeout, error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

bool actAsPerson(const std::string& script, const std::vector<std::string>& arguments, std::string& transcript) {
    std::vector<std::string> argv{"/usr/bin/python3", std::string(VANTORELL_E2E_SOURCE_DIR "/") + script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string error;
    auto person = ChildProcess::start({argv, {}, {}}, error);
    if (!person) {
        transcript = error;
        return false;
    }
    const auto status = person->waitForExit(kExitTimeout);
    transcript = person->transcript();
    return status && status->exited && status->code == 0;
}

std::optional<Rgb> splashColour(std::string& where) {
    const auto css = std::filesystem::path(paths::kLinuxRuntimeSources) / "ui" / "resources" / "Main.css";
    where = css.string();
    const std::string text = readFile(css);
    std::smatch match;
    static const std::regex rule(R"(box\.splash\s*\{[^}]*background-color:\s*(#[0-9a-fA-F]{6}))");
    if (!std::regex_search(text, match, rule)) return std::nullopt;
    return parseColour(match[1].str());
}

std::string AppTest::deviceTopic() const {
    std::ifstream tokenFile(dataDir() / "push-token");
    std::string token;
    std::getline(tokenFile, token);
    EXPECT_FALSE(token.empty()) << "no push token in the data dir";
    return "devices/" + token;
}

void AppTest::SetUp() {
    std::string error;
    service_ = DemoService::start(error);
    ASSERT_TRUE(service_) << error;
    // Every case has its own broker, so no app ever reaches one outside the test.
    broker_ = MqttBroker::start(brokerDir_.path(), error, brokerKind());
    ASSERT_TRUE(broker_) << error;
}

void AppTest::TearDown() {
    for (auto& app : apps_) {
        app->stop();
        for (const auto& line : app->lines(Stream::err)) {
            const bool webProcessEnded = line.find("the web process ended") != std::string::npos;
            if (!webProcessEndExpected_) {
                EXPECT_FALSE(webProcessEnded) << line;
            }
            if (webProcessEnded || !isGLibComplaint(line) || isEngineExitRace(line)) continue;
            const bool expected =
                std::any_of(expectedWarnings_.begin(), expectedWarnings_.end(),
                            [&line](const std::string& part) { return line.find(part) != std::string::npos; });
            EXPECT_TRUE(expected) << "the app printed a warning: " << line;
        }
    }
    if (service_) service_->process().stop();
    if (broker_) broker_->stop();
    if (HasFailure()) {
        for (const auto& app : apps_) std::cout << app->transcript();
        if (service_) std::cout << service_->process().transcript();
        if (broker_ && broker_->kind() != MqttBroker::Kind::mosquitto) std::cout << broker_->transcript();
    }
}

ChildProcess& AppTest::launchApp(std::string_view pathAndQuery, const std::vector<std::string>& extraArguments,
                                 const DesktopHome* desktop) {
    return launchAppAt(service_->url(pathAndQuery), extraArguments, desktop);
}

ChildProcess& AppTest::launchAppAt(const std::string& baseURL, const std::vector<std::string>& extraArguments,
                                   const DesktopHome* desktop) {
    std::vector<std::string> arguments{"--base-url", baseURL,      "--cookie-domain",
                                       "127.0.0.1",  "--data-dir", dataDir_.path().string()};
    if (const auto brokers = pushBroker(); !brokers.empty())
        arguments.insert(arguments.end(), {"--push-broker", brokers});
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    auto options = appOptions(std::move(arguments));
    options.setEnvironment.insert(options.setEnvironment.end(), appEnvironment_.begin(), appEnvironment_.end());
    if (desktop) desktop->applyTo(options);
    return startApp(options);
}

ChildProcess& AppTest::startApp(const ChildProcess::Options& given) {
    ChildProcess::Options options = given;
    const bool hasConfigHome = std::any_of(options.setEnvironment.begin(), options.setEnvironment.end(),
                                           [](const auto& variable) { return variable.first == "XDG_CONFIG_HOME"; });
    if (!hasConfigHome) options.setEnvironment.emplace_back("XDG_CONFIG_HOME", configHome_.path().string());
    std::string error;
    auto app = ChildProcess::start(options, error);
    if (!app) throw std::runtime_error(error);
    apps_.push_back(std::move(app));
    return *apps_.back();
}

}  // namespace e2e
