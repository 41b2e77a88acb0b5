#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/demo_service.h"
#include "support/desktop_home.h"
#include "support/mqtt_broker.h"
#include "support/screenshot_image.h"
#include "support/temp_dir.h"

namespace e2e {

using namespace std::chrono_literals;
// The harness the integration tests share, used here as the cases' own.
using namespace test_support;

// Generous for a sanitizer build under Xvfb with software GL (a page is there
// within about 3 s), yet a case that waits several times stays inside its
// ctest timeout of 300 s (room for a broker that boots an Erlang node twice,
// and for the load test's two rounds on a busy machine).
inline constexpr std::chrono::milliseconds kPageTimeout = 20s;
inline constexpr std::chrono::milliseconds kExitTimeout = 30s;

// The arguments and environment the app is started with in these tests.
ChildProcess::Options appOptions(std::vector<std::string> arguments);

// Presses keys (xdotool's names: "ctrl+r", "alt+Left") one after the other on
// the display the app shows on; the window that has the focus gets them.
::testing::AssertionResult pressKeys(const std::vector<std::string>& keys);

// Runs one of the scripts beside these tests that look at and act on the
// app's widgets through the accessibility tree, as a person would
// (press_buttons.py, wait_button.py); true when it did all it was asked.
// `transcript` gets what it printed.
bool actAsPerson(const std::string& script, const std::vector<std::string>& arguments, std::string& transcript);

// A size a probe page reported ("size WIDTHxHEIGHT": its window as the page
// sees it), and where the report stands among the service's reports.
struct ReportedSize {
    int width = 0;
    int height = 0;
    size_t position = 0;
};

// The first size report at or after `from` that `accept` takes (any, when
// none is given); nothing when none came in time.
std::optional<ReportedSize> reportedSize(DemoService& service, size_t from,
                                         const std::function<bool(const ReportedSize&)>& accept = {});

// The splash's background, as the runtime's style sheet gives it; nothing
// when the sheet has no such rule (`where` names the sheet).
std::optional<Rgb> splashColour(std::string& where);

// Each case: its own data dir and its own demo service. The app's runs are kept
// to the end of the case, so a failure shows everything every process printed.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the app on the service's pathAndQuery with this case's data dir
    // and push broker, on `desktop` when given.
    ChildProcess& launchApp(std::string_view pathAndQuery, const std::vector<std::string>& extraArguments = {},
                            const DesktopHome* desktop = nullptr);
    // The same on any base URL (a service that is not there, for one).
    ChildProcess& launchAppAt(const std::string& baseURL, const std::vector<std::string>& extraArguments = {},
                              const DesktopHome* desktop = nullptr);

    // Starts the app as `options` say (see appOptions), in a config folder
    // of the case's own unless they name one; kept like launchApp's runs.
    ChildProcess& startApp(const ChildProcess::Options& options);

    // The broker every case gets; a case may ask for another kind.
    virtual MqttBroker::Kind brokerKind() const { return MqttBroker::Kind::mosquitto; }
    // What the app is given as --push-broker: that broker, unless a case
    // gives it brokers of its own (a cluster's nodes), or none (empty) when
    // the case gives them some other way.
    virtual std::string pushBroker() const { return broker_->url(); }

    // A case that ends the web process itself says so; any other case whose
    // app saw its web process end fails.
    void expectWebProcessEnd() { webProcessEndExpected_ = true; }

    // A case whose app logs a GLib warning or critical on purpose names a
    // part of its text; any other such line that an app of the case printed
    // (a GTK, GLib or WebKit complaint, or the app's own g_warning) fails it.
    void expectWarning(std::string partOfText) { expectedWarnings_.push_back(std::move(partOfText)); }

    // Every later launch of this case gets this variable too (a session bus
    // of the case's own, say).
    void setAppEnvironment(std::string name, std::string value) {
        appEnvironment_.emplace_back(std::move(name), std::move(value));
    }

    // "devices/<token>": the topic the app always listens on, with the token
    // it keeps in the data dir.
    std::string deviceTopic() const;

    DemoService& service() { return *service_; }
    MqttBroker& broker() { return *broker_; }
    const MqttBroker& broker() const { return *broker_; }
    const std::filesystem::path& dataDir() const { return dataDir_.path(); }

private:
    TempDir dataDir_;
    TempDir brokerDir_{"vantorell-e2e-broker-"};
    // The config folder of every app of the case that is given none: the app
    // writes there (its autostart entry), never into the test run's own.
    TempDir configHome_{"vantorell-e2e-config-"};
    std::unique_ptr<DemoService> service_;
    std::unique_ptr<MqttBroker> broker_;
    std::vector<std::unique_ptr<ChildProcess>> apps_;
    bool webProcessEndExpected_ = false;
    std::vector<std::string> expectedWarnings_;
    std::vector<std::pair<std::string, std::string>> appEnvironment_;
};

}  // namespace e2e
