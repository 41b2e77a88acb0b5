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
#include "support/desktop_home.h"
#include "support/notification_daemon_mock.h"
#include "support/temp_dir.h"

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
    // A scripted link whose frame the engine does not name is the member's to allow.
    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"Open"}, transcript)) << transcript << app.transcript();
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

TEST_F(LinksTest, AForeignFrameThatGoesToAppLinksWithoutAClickHandsNothingOff) {
    desktop_.registerSchemeHandlers({"tel", "help", "vantorell-test"});
    std::string error;
    const auto foreign = DemoService::start(error);
    ASSERT_TRUE(foreign) << error;

    ChildProcess& app = launchApp(
        "/e2e/hostile.html?foreign=" + std::to_string(foreign->port()) + "&go=tel,help,custom", {}, &desktop_);
    ASSERT_TRUE(foreign->waitForReport(
        "hostile", [](std::string_view t) { return t == "done"; }, kPageTimeout))
        << app.transcript();
    // The engine names no frame for these links: the first is put to the
    // member, named after the desktop's handler; the others are not asked
    // about while that question is up.
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "asking the member before handing off tel:", 0ms));
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "not handed off: help: a question is already open", 0ms));
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "not handed off: vantorell-test: a question is already open", 0ms));
    EXPECT_TRUE(app.waitForLine(
        Stream::out, [](std::string_view l) { return l.find("title:\"Open in Test tel?\"") != l.npos; }, 0ms));
    std::string transcript;
    EXPECT_TRUE(actAsPerson("press_buttons.py", {"Cancel"}, transcript)) << transcript;
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "the member said Cancel to tel: links", kPageTimeout));

    for (const char* scheme : {"tel", "help", "vantorell-test"}) {
        EXPECT_FALSE(fs::exists(desktop_.handed(scheme))) << scheme << ": " << readFile(desktop_.handed(scheme));
    }
    foreign->process().stop();
}

TEST_F(LinksTest, AForeignFramesFileDownloadLinkIsFetchedOnceByTheEngineAndNeverByTheApp) {
    std::string error;
    const auto foreign = DemoService::start(error);
    ASSERT_TRUE(foreign) << error;
    const std::string foreignOrigin = "http://localhost:" + std::to_string(foreign->port());

    // The frame loads the service's link in a child frame, then goes there itself.
    ChildProcess& app =
        launchApp("/e2e/hostile.html?foreign=" + std::to_string(foreign->port()) + "&go=frameDownload,download");
    ASSERT_TRUE(foreign->waitForReport(
        "hostile", [](std::string_view t) { return t == "go download"; }, kPageTimeout))
        << app.transcript();
    // One request per link, the engine's for the frame; the app would fetch each twice.
    size_t from = 0;
    for (int n = 0; n < 2; ++n) {
        const auto echoed = service().waitForReport(
            "echo", [](std::string_view) { return true; }, kPageTimeout, from);
        ASSERT_TRUE(echoed) << app.transcript();
        from = echoed->position + 1;
    }
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(service().reports("echo").size(), 2u) << service().process().transcript();
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "fileDownload left to the engine: asked by " + foreignOrigin, 0ms))
        << app.transcript();
    foreign->process().stop();
}

TEST_F(LinksTest, TheServicesTelLinkIsPutToTheMemberAndItsMailLinkGoesAtOnce) {
    desktop_.registerSchemeHandlers({"tel", "mailto"});
    ChildProcess& first = launchApp("/links.html?focus=tel", {}, &desktop_);
    ASSERT_TRUE(service().waitForReport(
        "links", [](std::string_view t) { return t == "focused tel"; }, kPageTimeout))
        << first.transcript();
    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"key:Return", "Open"}, transcript)) << transcript;
    EXPECT_TRUE(first.waitForLineEqual(Stream::out, "asking the member before handing off tel:", kPageTimeout));
    EXPECT_EQ(desktop_.waitForHanded("tel", kPageTimeout), "tel:01012345678\n");
    first.stop();

    ChildProcess& second = launchApp("/links.html?focus=mailto", {}, &desktop_);
    const auto focused = service().waitForReport(
        "links", [](std::string_view t) { return t == "focused mailto"; }, kPageTimeout);
    ASSERT_TRUE(focused) << second.transcript();
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"key:Return"}, transcript)) << transcript;
    EXPECT_EQ(desktop_.waitForHanded("mailto", kPageTimeout), "mailto:help@example.com?subject=Vantorell[1]|a\n");
    for (const auto& line : second.lines(Stream::out)) EXPECT_FALSE(line.starts_with("asking the member")) << line;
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
