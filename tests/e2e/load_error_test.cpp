// The real app when its service does not answer: an error view instead of a
// blank window, and the page back once the service is there, by itself or
// when the member asks.

#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.h"
#include "support/loopback_port.h"

namespace e2e {
namespace {

// Long enough for the longest wait between two retries (a minute) and the load after it.
constexpr std::chrono::milliseconds kRecoveryTimeout = 75s;

bool anyReport(std::string_view) { return true; }

class LoadErrorTest : public AppTest {
protected:
    // The app on a service that is not there yet; its page asks the bridge
    // for the login once it loads.
    ChildProcess& launchOnClosedPort(const std::vector<std::string>& extraArguments = {}) {
        port_ = freeLoopbackPort();
        if (port_ == 0) throw std::runtime_error("no free loopback port");
        return launchAppAt("http://127.0.0.1:" + std::to_string(port_) + "/e2e/bridge_probe.html?get=1",
                           extraArguments);
    }

    // The service, late, on the port the app was started on.
    DemoService& startLateService() {
        std::string error;
        late_ = DemoService::start(error, port_);
        if (!late_) throw std::runtime_error(error);
        return *late_;
    }

    static ::testing::AssertionResult tryAgainButton(const char* state) {
        std::string transcript;
        if (actAsPerson("wait_button.py", {"Try again", state}, transcript)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << transcript;
    }

    void TearDown() override {
        if (late_) {
            late_->process().stop();
            if (HasFailure()) std::cout << late_->process().transcript();
        }
        AppTest::TearDown();
    }

private:
    std::uint16_t port_ = 0;
    std::unique_ptr<DemoService> late_;
};

TEST_F(LoadErrorTest, AnUnreachableServiceShowsTheErrorViewUntilThePageLoadsByItself) {
    auto& app = launchOnClosedPort();
    ASSERT_TRUE(tryAgainButton("shown")) << app.transcript();
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "page not loaded (unreachable): the error view shows", kPageTimeout));
    // The service comes up once the app has tried again on its own at least once.
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "trying the page again (scheduled)", kPageTimeout))
        << app.transcript();
    DemoService& late = startLateService();

    // The page loads and its bridge answers, with nothing pressed.
    EXPECT_TRUE(late.waitForReport("login", anyReport, kRecoveryTimeout)) << app.transcript();
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "the page loaded: the error view is gone", kPageTimeout));
    EXPECT_TRUE(tryAgainButton("gone"));
    EXPECT_FALSE(app.waitForLineEqual(Stream::out, "trying the page again (asked)", 0ms));
}

// The first automatic retry is set far off, so only the button can bring the page.
TEST_F(LoadErrorTest, TryAgainLoadsThePageAtOnce) {
    auto& app = launchOnClosedPort({"--retry-after", "600"});
    ASSERT_TRUE(tryAgainButton("shown")) << app.transcript();
    DemoService& late = startLateService();

    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"Try again"}, transcript)) << transcript;
    EXPECT_TRUE(late.waitForReport("login", anyReport, kPageTimeout)) << app.transcript();
    EXPECT_TRUE(tryAgainButton("gone"));
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "trying the page again (asked)", 0ms)) << app.transcript();
    EXPECT_FALSE(app.waitForLineEqual(Stream::out, "trying the page again (scheduled)", 0ms));
}

}  // namespace
}  // namespace e2e
