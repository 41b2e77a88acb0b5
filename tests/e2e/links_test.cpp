// Links on the real app that could take a page somewhere it must not go: a
// page's link to a file location is never handed to the desktop, and a push
// notification's link loads only a page of the service.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "temp_dir.h"
#include "desktop_home.h"
#include "notification_daemon_mock.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class LinksTest : public AppTest {
protected:
    DesktopHome desktop_;
};

TEST_F(LinksTest, ALinkToANetworkShareIsNeverHandedToTheDesktopsHandler) {
    desktop_.registerSchemeHandlers({"smb", "mailto"});
    // The share first, then a mail link: once the mail handler has run, the
    // share's handler would have run before it.
    ChildProcess& app = launchApp("/links.html?auto=smb,mailto", {}, &desktop_);
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "not handed off: smb: opens as a file", kPageTimeout));
    ASSERT_TRUE(service().waitForReport(
        "links", [](std::string_view t) { return t == "follow mailto"; }, kPageTimeout));
    // Raw brackets and a bar, as sites write them, still make it a mail link.
    EXPECT_EQ(desktop_.waitForHanded("mailto", kPageTimeout), "mailto:help@example.com?subject=Vantorell[1]|a\n");
    EXPECT_FALSE(fs::exists(desktop_.handed("smb"))) << readFile(desktop_.handed("smb"));
    // The line names the scheme alone.
    for (const auto& line : app.lines(Stream::out)) {
        if (line.starts_with("not handed off")) {
            EXPECT_EQ(line.find("x.desktop"), std::string::npos) << line;
        }
    }
}

TEST_F(LinksTest, APushLinkToAForeignPageOrAScriptLoadsNothing) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;
    const auto foreign = DemoService::start(error);
    ASSERT_TRUE(foreign) << error;

    auto& app = launchApp("/e2e/bridge_probe.html?mark=start");
    ASSERT_TRUE(app.waitForLine(
        Stream::out, [](std::string_view l) { return l.starts_with("push: connected to "); }, kPageTimeout))
        << app.transcript();
    ASSERT_TRUE(service().waitForReport(
        "loaded", [](std::string_view t) { return t == "start"; }, kPageTimeout));
    std::ifstream tokenFile(dataDir() / "push-token");
    std::string token;
    std::getline(tokenFile, token);
    ASSERT_FALSE(token.empty());

    // A script for the service's page, another origin (the loopback server
    // under another name and port), then a page of the service itself.
    const std::string foreignOrigin = "http://localhost:" + std::to_string(foreign->port());
    const std::string links[] = {
        "javascript:E2eReport.send('ran script')",
        foreignOrigin + "/e2e/bridge_probe.html?mark=foreign",
        service().url("/e2e/bridge_probe.html?mark=after"),
    };
    // The daemon numbers the notifications from 1 in the order they are shown.
    for (int n = 1; n <= 3; ++n) {
        const std::string title = "Link " + std::to_string(n);
        ASSERT_TRUE(broker().publish("devices/" + token,
                                     R"({"title":")" + title + R"(","body":"Open","link":")" + links[n - 1] + R"("})",
                                     error))
            << error;
        ASSERT_TRUE(daemon->waitForNotify("\"" + title + "\"", kPageTimeout)) << daemon->process().transcript();
    }
    ASSERT_TRUE(daemon->activate(1, error)) << error;
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "link not opened: javascript: is not the service", kPageTimeout));
    ASSERT_TRUE(daemon->activate(2, error)) << error;
    EXPECT_TRUE(
        app.waitForLineEqual(Stream::out, "link not opened: " + foreignOrigin + " is not the service", kPageTimeout));
    // The service's own link loads: by then the two before it had their turn.
    ASSERT_TRUE(daemon->activate(3, error)) << error;
    ASSERT_TRUE(service().waitForReport(
        "loaded", [](std::string_view t) { return t == "after"; }, kPageTimeout))
        << app.transcript();

    EXPECT_EQ(foreign->process().lines(Stream::err), std::vector<std::string>{}) << "the foreign server was asked";
    EXPECT_EQ(service().reports("ran"), std::vector<std::string>{}) << "the script ran in the service's page";
    EXPECT_EQ(service().reports("loaded"), (std::vector<std::string>{"start", "after"}));
    daemon->process().stop();
    foreign->process().stop();
}

}  // namespace
}  // namespace e2e
