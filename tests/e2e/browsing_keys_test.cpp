// The keys a member uses as in a browser tab, pressed on the test's display
// as a person types them: reload, back and forward, zoom kept across a
// relaunch, find in page with its match count, the shortcuts window, printing,
// Preferences and quitting.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.h"

namespace e2e {
namespace {

::testing::AssertionResult typeText(const std::string& text) {
    std::string error;
    if (!runToEnd({{"/usr/bin/xdotool", "type", "--delay", "60", text}, {}, {}}, kExitTimeout, error)) {
        return ::testing::AssertionFailure() << error;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult labelIs(const std::string& text, const char* shownOrGone) {
    std::string transcript;
    if (actAsPerson("wait_label.py", {text, shownOrGone}, transcript)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << transcript;
}

class BrowsingKeysTest : public AppTest {
protected:
    // The position of the page's next report on topic with exactly this text, from `from`.
    std::optional<size_t> waitFor(std::string_view topic, std::string_view text, size_t from) {
        const auto report = service().waitForReport(
            topic, [text](std::string_view t) { return t == text; }, kPageTimeout, from);
        if (!report) return std::nullopt;
        return report->position;
    }

    // The next layout width the page reports from `from`, that `accept` takes.
    std::optional<DemoService::Report> waitForWidth(size_t from, const std::function<bool(int)>& accept) {
        return service().waitForReport(
            "width", [&accept](std::string_view t) { return accept(std::atoi(std::string(t).c_str())); }, kPageTimeout,
            from);
    }

    // Quits with Ctrl+Q and waits for the app to end well.
    void quitByKey(ChildProcess& app) {
        ASSERT_TRUE(pressKeys({"ctrl+q"}));
        const auto status = app.waitForExit(kExitTimeout);
        ASSERT_TRUE(status) << "Ctrl+Q did not end the app";
        EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
    }
};

TEST_F(BrowsingKeysTest, ReloadBackAndForwardByKey) {
    // Page a goes on to page b by itself.
    ChildProcess& app = launchApp("/e2e/keys.html?mark=a&next=b");
    auto at = waitFor("shown", "b 1", 0);
    ASSERT_TRUE(at) << app.transcript();

    ASSERT_TRUE(pressKeys({"ctrl+r"}));
    at = waitFor("shown", "b 2", *at);
    ASSERT_TRUE(at) << "Ctrl+R did not reload";
    ASSERT_TRUE(pressKeys({"F5"}));
    at = waitFor("shown", "b 3", *at);
    ASSERT_TRUE(at) << "F5 did not reload";

    ASSERT_TRUE(pressKeys({"alt+Left"}));
    at = waitFor("shown", "a 2", *at);
    ASSERT_TRUE(at) << "Alt+Left did not go back";
    ASSERT_TRUE(pressKeys({"alt+Right"}));
    at = waitFor("shown", "b 4", *at);
    ASSERT_TRUE(at) << "Alt+Right did not go forward";
    // Nothing else was shown on the way.
    EXPECT_EQ(service().reports("shown"), (std::vector<std::string>{"a 1", "b 1", "b 2", "b 3", "a 2", "b 4"}));
}

TEST_F(BrowsingKeysTest, ZoomByKeyIsKeptForTheNextStart) {
    const auto defaults = dataDir() / "defaults.ini";
    ChildProcess& first = launchApp("/e2e/keys.html?mark=z");
    const auto normal = waitForWidth(0, [](int w) { return w > 0; });
    ASSERT_TRUE(normal) << first.transcript();
    const int width = std::atoi(normal->text.c_str());
    // The layout width at a zoom level, give or take the engine's rounding.
    const auto at = [width](double level) {
        return [expected = width / level](int w) { return w >= expected - 1.5 && w <= expected + 1.5; };
    };

    // 1.1, 1.25, 1.5 (Ctrl+= as well as Ctrl++), back to 1.25.
    ASSERT_TRUE(pressKeys({"ctrl+plus", "ctrl+plus", "ctrl+equal"}));
    const auto zoomed = waitForWidth(normal->position, at(1.5));
    ASSERT_TRUE(zoomed) << "widths " << ::testing::PrintToString(service().reports("width"));
    ASSERT_TRUE(pressKeys({"ctrl+minus"}));
    const auto back = waitForWidth(zoomed->position, at(1.25));
    ASSERT_TRUE(back) << "widths " << ::testing::PrintToString(service().reports("width"));
    quitByKey(first);
    const std::string kept = readFile(defaults);
    EXPECT_NE(kept.find("ZoomLevel=1.25\n"), std::string::npos) << kept;
    // Quitting by key keeps the window as closing it does.
    EXPECT_NE(kept.find("WindowWidth="), std::string::npos) << kept;

    // The next start shows the page at that zoom from the first report; Ctrl+0 undoes it.
    const size_t before = service().reports("width").size();
    ChildProcess& second = launchApp("/e2e/keys.html?mark=z");
    const auto restored = waitForWidth(back->position + 1, [](int w) { return w > 0; });
    ASSERT_TRUE(restored) << second.transcript();
    EXPECT_TRUE(at(1.25)(std::atoi(restored->text.c_str())))
        << restored->text << " after " << ::testing::PrintToString(service().reports("width")) << " (" << before
        << " before)";
    ASSERT_TRUE(pressKeys({"ctrl+0"}));
    ASSERT_TRUE(waitForWidth(restored->position, at(1.0))) << ::testing::PrintToString(service().reports("width"));
    quitByKey(second);
    EXPECT_NE(readFile(defaults).find("ZoomLevel=1\n"), std::string::npos) << readFile(defaults);
}

TEST_F(BrowsingKeysTest, AKeptZoomThatIsNoLevelIsSaidAndNotUsed) {
    std::filesystem::create_directories(dataDir());
    std::ofstream(dataDir() / "defaults.ini") << "[Defaults]\nZoomLevel=40\n";
    ChildProcess& app = launchApp("/e2e/keys.html?mark=z");
    EXPECT_TRUE(app.waitForLineEqual(
        Stream::out, "defaults: ZoomLevel \"40\" is no zoom level from 0.5 to 3; pages show at their normal size",
        kPageTimeout));
    const auto width = waitForWidth(0, [](int w) { return w > 0; });
    ASSERT_TRUE(width) << app.transcript();
    // The window's own width at the normal size: nothing zoomed it.
    EXPECT_GE(std::atoi(width->text.c_str()), 400) << width->text;
}

TEST_F(BrowsingKeysTest, FindInPageCountsTheMatchesAndGoesBothWays) {
    ChildProcess& app = launchApp("/e2e/keys.html?mark=f");
    ASSERT_TRUE(waitFor("shown", "f 1", 0)) << app.transcript();

    ASSERT_TRUE(pressKeys({"ctrl+f"}));
    ASSERT_TRUE(typeText("apricot"));
    // Any case: apricot, Apricot, APRICOT, apricot.
    EXPECT_TRUE(labelIs("4 matches", "shown"));
    auto at = waitFor("selected", "m1", 0);
    ASSERT_TRUE(at) << ::testing::PrintToString(service().reports("selected"));
    // Enter and Ctrl+G go on, Shift+Enter and Ctrl+Shift+G go back, and the
    // last match wraps round to the first.
    const std::pair<const char*, const char*> steps[] = {
        {"Return", "m2"}, {"Return", "m3"}, {"shift+Return", "m2"}, {"ctrl+g", "m3"},
        {"ctrl+g", "m4"}, {"ctrl+g", "m1"}, {"ctrl+shift+g", "m4"},
    };
    for (const auto& [key, match] : steps) {
        ASSERT_TRUE(pressKeys({key}));
        at = waitFor("selected", match, *at + 1);
        ASSERT_TRUE(at) << key << " did not go to " << match << ": "
                        << ::testing::PrintToString(service().reports("selected"));
    }

    ASSERT_TRUE(pressKeys({"ctrl+a"}));
    ASSERT_TRUE(typeText("quince"));
    EXPECT_TRUE(labelIs("No matches", "shown"));
    // Escape closes the bar, and the count with it.
    ASSERT_TRUE(pressKeys({"Escape"}));
    EXPECT_TRUE(labelIs("No matches", "gone"));
}

TEST_F(BrowsingKeysTest, CtrlQuestionListsTheKeys) {
    ChildProcess& app = launchApp("/e2e/keys.html?mark=s");
    ASSERT_TRUE(waitFor("shown", "s 1", 0)) << app.transcript();
    ASSERT_TRUE(pressKeys({"ctrl+question"}));
    EXPECT_TRUE(labelIs("Normal size", "shown"));
    ASSERT_TRUE(pressKeys({"Escape"}));
    EXPECT_TRUE(labelIs("Normal size", "gone"));
}

TEST_F(BrowsingKeysTest, PreferencesOpenedAndClosedLeaveAQuitWithoutComplaints) {
    ChildProcess& app = launchApp("/e2e/keys.html?mark=c");
    ASSERT_TRUE(waitFor("shown", "c 1", 0)) << app.transcript();
    ASSERT_TRUE(pressKeys({"ctrl+comma"}));
    ASSERT_TRUE(labelIs("Permissions", "shown"));
    ASSERT_TRUE(pressKeys({"Escape"}));
    ASSERT_TRUE(labelIs("Permissions", "gone"));
    // The test display has no window manager to give the keyboard back to
    // the app's window: a click on the page does.
    std::string transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"click:300,300"}, transcript)) << transcript;
    quitByKey(app);
    // A closed window kept past the app's window once made GLib complain
    // here, as the app ended.
    for (const auto& line : app.lines(Stream::err)) {
        EXPECT_EQ(line.find("-CRITICAL **"), std::string::npos) << line;
        EXPECT_EQ(line.find("invalid (NULL) class pointer"), std::string::npos) << line;
    }
}

TEST_F(BrowsingKeysTest, CtrlPOpensThePrintDialog) {
    ChildProcess& app = launchApp("/e2e/keys.html?mark=p");
    auto at = waitFor("shown", "p 1", 0);
    ASSERT_TRUE(at) << app.transcript();
    ASSERT_TRUE(pressKeys({"ctrl+p"}));
    // The desktop's dialog, its Print button waiting for a printer to be chosen.
    std::string transcript;
    ASSERT_TRUE(actAsPerson("wait_button.py", {"Print", "shown"}, transcript)) << transcript;
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"Cancel"}, transcript)) << transcript;
    ASSERT_TRUE(actAsPerson("wait_button.py", {"Cancel", "gone"}, transcript)) << transcript;
    // The app goes on as before: the keys still reach the page.
    ASSERT_TRUE(pressKeys({"ctrl+r"}));
    EXPECT_TRUE(waitFor("shown", "p 2", *at)) << "no reload after the dialog closed";
}

}  // namespace
}  // namespace e2e
