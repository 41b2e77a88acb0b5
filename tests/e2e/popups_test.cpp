// A page's new window is a pop-up over the app's web view with the app's
// "Close" button on it. "Close" only takes it off the screen; the page's own
// window.close() closes it for good; the main page's window.close() is ignored.
#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace e2e {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

class PopupsTest : public AppTest {
protected:
    // After its close request, a pop-up whose view the app let go ticks no
    // more; one that was kept would tick on (hidden pages tick slower, about
    // once a second). A tick already under way may still arrive. The opener
    // page, which lives on, ticks every 0.5 s: eight of its ticks after the
    // close request are the pop-up's chance to show it is still alive.
    void expectNoLifeAfterClose(size_t closeRequested) {
        size_t from = closeRequested;
        for (int tick = 0; tick < 8; ++tick) {
            const auto openerTick = service().waitForReport(
                "opener", [](std::string_view text) { return text == "tick"; }, kPageTimeout, from);
            ASSERT_TRUE(openerTick) << "the opener stopped ticking";
            from = openerTick->position + 1;
        }
        const auto reports = service().reports("popup");
        const auto afterClose = std::count(reports.begin(), reports.end(), "tick after-close");
        EXPECT_LE(afterClose, 1) << "the pop-up's page lived on after it asked to close";
    }
};

// By window.open() and by a link to a new window.
class PopupsOpenedTest : public PopupsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PopupsOpenedTest, ShowsAPopUpWithCloseThatItsWindowCloseTakesAway) {
    ChildProcess& app = launchApp(std::string("/e2e/popup_opener.html?mode=selfclose&via=") + GetParam());
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "New POPUP Call", kPageTimeout));
    const auto shown = service().waitForReport(
        "popup", [](std::string_view text) { return startsWith(text, "shown"); }, kPageTimeout);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(startsWith(shown->text, "shown visible")) << shown->text;

    std::string transcript;
    EXPECT_TRUE(actAsPerson("wait_button.py", {"Close", "shown"}, transcript)) << transcript;

    const auto closing = service().waitForReport(
        "popup", [](std::string_view text) { return text == "closing"; }, kPageTimeout);
    ASSERT_TRUE(closing);
    EXPECT_TRUE(actAsPerson("wait_button.py", {"Close", "gone"}, transcript)) << transcript;
    expectNoLifeAfterClose(closing->position);

    // The opener asked to close its own window too: it is still there.
    EXPECT_TRUE(service().waitForReport(
        "opener", [](std::string_view text) { return text == "tick"; }, kPageTimeout, closing->position));
    EXPECT_FALSE(app.waitForExit(0ms)) << "the app ended";
}

INSTANTIATE_TEST_SUITE_P(Via, PopupsOpenedTest, ::testing::Values("open", "link"));

TEST_F(PopupsTest, CloseHidesThePopUpWithItsPageStillLoadedUntilItAsksToClose) {
    ChildProcess& app = launchApp("/e2e/popup_opener.html?mode=whenhidden");
    ASSERT_TRUE(service().waitForReport(
        "popup", [](std::string_view text) { return startsWith(text, "shown"); }, kPageTimeout));

    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"Close"}, transcript)) << transcript;
    // Off the screen, the page goes on: it sees itself hidden and asks to close.
    EXPECT_TRUE(service().waitForReport(
        "popup", [](std::string_view text) { return text == "visibility hidden"; }, kPageTimeout));
    const auto closing = service().waitForReport(
        "popup", [](std::string_view text) { return text == "closing"; }, kPageTimeout);
    ASSERT_TRUE(closing);
    EXPECT_TRUE(actAsPerson("wait_button.py", {"Close", "gone"}, transcript)) << transcript;
    expectNoLifeAfterClose(closing->position);
    EXPECT_FALSE(app.waitForExit(0ms)) << "the app ended";
}

}  // namespace
}  // namespace e2e
