// The page's cookie text outlives the process: the app keeps what the page
// reads as document.cookie and writes it back, then reloads, on the first
// page finish of the next launch.

#include <random>
#include <string>

#include "app_fixture.h"
#include "support/loopback_port.h"

namespace e2e {
namespace {

constexpr const char* kCaptureLine = "cookie get Log : ";
constexpr const char* kRestoreDoneLine = "cookie set Log3 : nil";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

using CookieSnapshotTest = AppTest;

// A value that would run script if it were pasted into the restore script
// unescaped; it must come back as the same characters and run nothing.
TEST_F(CookieSnapshotTest, CookieTextComesBackAfterARelaunchAsTheSameCharacters) {
    std::random_device random;
    // Only characters the app leaves as they are when it loads its base URL:
    // "+" would read as a space and "%" would be encoded again.
    const std::string pair = "snap" + std::to_string(random() % 100000) + "=it's'/(window.__pwned=1)/'";

    {
        ChildProcess& app = launchApp("/e2e/probe.html?set=" + pair);
        ASSERT_TRUE(service().waitForReport(
            "set", [&](std::string_view c) { return contains(c, pair); }, kPageTimeout))
            << "the page could not set its cookie";
        // The reload's finish is a later finish: it keeps the page's cookie text.
        ASSERT_TRUE(app.waitForLineEqual(Stream::out, kCaptureLine, kPageTimeout));
        app.stop();
    }

    // A session cookie does not survive the process by itself; only the kept
    // snapshot can bring it back, through the restore and its reload.
    ChildProcess& app = launchApp("/e2e/probe.html");
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, kRestoreDoneLine, kPageTimeout))
        << "the kept cookie text was not restored";
    const size_t from = service().process().lines(Stream::out).size();
    const auto restored = service().waitForReport(
        "cookies", [&](std::string_view c) { return contains(c, pair); }, kPageTimeout, from);
    ASSERT_TRUE(restored) << "the restored cookie never reached the page";
    const auto pwned = service().waitForReport(
        "pwned", [](std::string_view) { return true; }, kPageTimeout, restored->position);
    ASSERT_TRUE(pwned);
    EXPECT_EQ(pwned->text, "no") << "a cookie value ran as script";
}

TEST_F(CookieSnapshotTest, ALoadThatNeverReachesTheServerIsNotReportedAsAFailedPage) {
    const std::string target = "http://127.0.0.1:" + std::to_string(freeLoopbackPort()) + "/";
    ChildProcess& app = launchApp("/e2e/probe.html?go=" + target);
    ASSERT_TRUE(service().waitForReport(
        "pwned", [](std::string_view) { return true; }, kPageTimeout));
    // The app decides the navigation, so it was really attempted.
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "url1 preferences  = " + target, kPageTimeout));
    // The refused connection fails before anything is committed; once the
    // engine has reported it the window offers to try again, and the app
    // must still be running quietly.
    std::string transcript;
    ASSERT_TRUE(actAsPerson("wait_button.py", {"Try again", "shown"}, transcript)) << transcript;
    EXPECT_FALSE(app.waitForExit(0ms)) << "the app stopped";
    for (const auto& line : app.lines(Stream::out)) {
        EXPECT_FALSE(line.starts_with("webview did fail load with error: ")) << line;
    }
}

}  // namespace
}  // namespace e2e
