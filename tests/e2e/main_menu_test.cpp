// The header bar, tapped as a person without a keyboard would (through the
// accessibility tree): back and reload act on the page, back greyed out
// where the page has no history, and each entry of the primary menu opens
// its window; Quit ends the app as Ctrl+Q does, the push agent with it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.h"

namespace e2e {
namespace {

constexpr const char* kAgentStops = "push: the push agent stops";

::testing::AssertionResult tapped(const std::vector<std::string>& steps) {
    std::string transcript;
    if (actAsPerson("main_menu.py", steps, transcript)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << transcript;
}

::testing::AssertionResult labelIs(const std::string& text, const char* shownOrGone) {
    std::string transcript;
    if (actAsPerson("wait_label.py", {text, shownOrGone}, transcript)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << transcript;
}

// The version the build gives the app, as --version says it.
std::string builtVersion() {
    std::string error;
    auto app = ChildProcess::start(appOptions({"--version"}), error);
    if (!app || !app->waitForExit(kExitTimeout)) return "";
    const auto lines = app->lines(Stream::out);
    const std::string prefix = "vantorell-app ";
    return !lines.empty() && lines.front().starts_with(prefix) ? lines.front().substr(prefix.size()) : "";
}

class MainMenuTest : public AppTest {
protected:
    std::optional<size_t> waitForShown(std::string_view text, size_t from) {
        const auto report = service().waitForReport(
            "shown", [text](std::string_view t) { return t == text; }, kPageTimeout, from);
        if (!report) return std::nullopt;
        return report->position;
    }
};

TEST_F(MainMenuTest, BackAndReloadActOnThePageAndBackGreysOutWithoutHistory) {
    // Page a goes on to page b by itself.
    ChildProcess& app = launchApp("/e2e/keys.html?mark=a&next=b");
    auto at = waitForShown("b 1", 0);
    ASSERT_TRUE(at) << app.transcript();

    ASSERT_TRUE(tapped({"enabled:Back", "press:Back"}));
    at = waitForShown("a 2", *at);
    ASSERT_TRUE(at) << "Back did not go back: " << ::testing::PrintToString(service().reports("shown"));
    // The first page has nothing before it.
    EXPECT_TRUE(tapped({"disabled:Back"}));

    ASSERT_TRUE(tapped({"press:Reload"}));
    at = waitForShown("a 3", *at);
    ASSERT_TRUE(at) << "Reload did not reload: " << ::testing::PrintToString(service().reports("shown"));
    EXPECT_TRUE(tapped({"disabled:Back"}));
    EXPECT_EQ(service().reports("shown"), (std::vector<std::string>{"a 1", "b 1", "a 2", "a 3"}));
}

TEST_F(MainMenuTest, EachMenuEntryOpensItsWindowWhichEscapeCloses) {
    const std::string version = builtVersion();
    ASSERT_FALSE(version.empty()) << "the app says no version";
    ChildProcess& app = launchApp("/e2e/keys.html?mark=m");
    ASSERT_TRUE(waitForShown("m 1", 0)) << app.transcript();

    struct Entry {
        const char* item;
        const char* label;  // a text the window shows
    };
    const Entry entries[] = {
        {"Preferences", "Permissions"},
        {"Keyboard Shortcuts", "Normal size"},
        {"About Vantorell", "Vantorell"},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.item);
        ASSERT_TRUE(tapped({std::string("menu:") + entry.item}));
        ASSERT_TRUE(labelIs(entry.label, "shown")) << app.transcript();
        if (std::string_view(entry.item) == "About Vantorell") {
            // The build's version.
            EXPECT_TRUE(labelIs(version, "shown"));
        }
        ASSERT_TRUE(pressKeys({"Escape"}));
        EXPECT_TRUE(labelIs(entry.label, "gone"));
        // The test display has no window manager to give the keyboard
        // back to the app's window: a tap on the page does.
        std::string transcript;
        ASSERT_TRUE(actAsPerson("press_buttons.py", {"click:300,300"}, transcript)) << transcript;
    }
    for (const auto& line : app.lines(Stream::err)) EXPECT_EQ(line.find("-CRITICAL **"), std::string::npos) << line;
}

TEST_F(MainMenuTest, QuitInTheMenuEndsTheAppAndItsPushAgentAsCtrlQDoes) {
    ChildProcess& app = launchApp("/e2e/keys.html?mark=q");
    ASSERT_TRUE(app.waitForLine(
        Stream::out, [](std::string_view line) { return line.starts_with("push: connected to "); }, kPageTimeout))
        << app.transcript();
    ASSERT_TRUE(waitForShown("q 1", 0)) << app.transcript();

    ASSERT_TRUE(tapped({"menu:Quit"}));
    const auto status = app.waitForExit(kExitTimeout);
    ASSERT_TRUE(status) << "Quit did not end the app";
    EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
    // A closed window would have left the agent running in the background.
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, kAgentStops, kExitTimeout)) << app.transcript();
    // The window is kept as on any quit.
    EXPECT_NE(readFile(dataDir() / "defaults.ini").find("WindowWidth="), std::string::npos);
}

}  // namespace
}  // namespace e2e
