// One window per data dir: a later start hands its link to the window that is
// open and leaves; the page's rule for outside links decides what opens.
#include <string>
#include <string_view>

#include "app_fixture.h"

namespace e2e {
namespace {

using SingleInstanceTest = AppTest;

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The page at `pathAndQuery` reported itself, at or after `from`; its report's position.
std::optional<size_t> pageShown(DemoService& service, const std::string& pathAndQuery, size_t from = 0) {
    const auto report = service.waitForReport(
        "location", [&](std::string_view text) { return text == pathAndQuery; }, kPageTimeout, from);
    if (!report) return std::nullopt;
    return report->position;
}

TEST_F(SingleInstanceTest, ALaterStartHandsItsLinkToTheOpenWindowAndLeaves) {
    ChildProcess& first = launchApp("/e2e/probe.html");
    const auto shown = pageShown(service(), "/e2e/probe.html");
    ASSERT_TRUE(shown) << first.transcript();

    // Raw brackets and bars as the desktop passes them on.
    const std::string link = service().url("/e2e/probe.html?handed=[1]|x");
    ChildProcess& second = launchApp("/e2e/probe.html", {link});
    const auto handed = second.waitForExit(kExitTimeout);
    ASSERT_TRUE(handed && handed->exited && handed->code == 0) << second.transcript();
    EXPECT_TRUE(second.waitForLineEqual(
        Stream::out, "vantorell-app: already open for this data dir; the link was handed to it", kPageTimeout));
    EXPECT_TRUE(first.waitForLineEqual(Stream::out, "link : " + link, kPageTimeout)) << first.transcript();
    // The link loads as the app loads any outside link: what URLs may not
    // hold raw is percent-encoded.
    EXPECT_TRUE(pageShown(service(), "/e2e/probe.html?handed=%5B1%5D%7Cx", *shown + 1)) << first.transcript();

    // Another site's page is not the service's to open.
    ChildProcess& third = launchApp("/e2e/probe.html", {"https://elsewhere.invalid/login"});
    ASSERT_TRUE(third.waitForExit(kExitTimeout)) << third.transcript();
    EXPECT_TRUE(first.waitForLine(
        Stream::out, [](std::string_view line) { return startsWith(line, "link not opened: "); }, kPageTimeout))
        << first.transcript();

    // Without a link the open window only comes forward.
    ChildProcess& fourth = launchApp("/e2e/probe.html");
    const auto raised = fourth.waitForExit(kExitTimeout);
    ASSERT_TRUE(raised && raised->exited && raised->code == 0) << fourth.transcript();
    EXPECT_TRUE(fourth.waitForLineEqual(
        Stream::out, "vantorell-app: already open for this data dir; its window was brought forward", kPageTimeout));

    // Another data dir is another profile, with a window of its own.
    TempDir other;
    ChildProcess& separate = launchApp("/e2e/probe.html?other=1", {"--data-dir", other.path().string()});
    EXPECT_TRUE(pageShown(service(), "/e2e/probe.html?other=1")) << separate.transcript();
    EXPECT_FALSE(separate.waitForExit(std::chrono::milliseconds(0))) << separate.transcript();
}

TEST_F(SingleInstanceTest, AFirstStartWithALinkOpensItOnceThePageIsThere) {
    ChildProcess& app = launchApp("/e2e/probe.html", {service().url("/e2e/probe.html?cold=1")});
    EXPECT_TRUE(pageShown(service(), "/e2e/probe.html?cold=1")) << app.transcript();
}

}  // namespace
}  // namespace e2e
