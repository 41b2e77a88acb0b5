// A page's permission requests on the real app: the service's page is asked
// about once, the answer is kept across a relaunch, a foreign frame is denied
// without a question, and the service's notifications reach the desktop and
// come back to the page when activated.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app_fixture.h"
#include "support/notification_daemon_mock.h"

namespace e2e {
namespace {

bool any(std::string_view) { return true; }
bool asking(std::string_view line) { return line.starts_with("permissions: asking the member"); }

// Into the page's button (or its frame's) in the window's top left: the
// engine lets a page ask only from a click.
constexpr const char* kClickThePage = "click:150,150";

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PermissionsTest : public AppTest {
protected:
    // What the page reported on topic, at or after position from.
    std::optional<DemoService::Report> pageSaw(std::string_view topic, size_t from = 0,
                                               std::chrono::milliseconds timeout = kPageTimeout) {
        return service().waitForReport(topic, any, timeout, from);
    }
    // Clicks the page until `reached` holds: a click that comes before the
    // page takes input is lost.
    static bool clickThePageUntil(const std::function<bool()>& reached, std::string& transcript) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!actAsPerson("press_buttons.py", {kClickThePage}, transcript)) continue;
            if (reached()) return true;
        }
        return false;
    }
    void rememberNotifications(const std::string& word) {
        std::ofstream(dataDir() / "defaults.ini") << "[Defaults]\npermission-notifications=" << word << "\n";
    }
};

TEST_F(PermissionsTest, TheServiceIsAskedOnceAndTheAnswerHoldsAfterARelaunch) {
    auto& first = launchApp("/e2e/permissions.html?gesture=1");
    const auto initial = pageSaw("permission-initial");
    ASSERT_TRUE(initial) << first.transcript();
    EXPECT_EQ(initial->text, "default");

    std::string transcript;
    ASSERT_TRUE(clickThePageUntil([&] { return first.waitForLine(Stream::out, asking, 3s).has_value(); }, transcript))
        << transcript << first.transcript();
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"Allow"}, transcript)) << transcript;
    const auto answer = pageSaw("permission");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, "granted");
    EXPECT_TRUE(first.waitForLineEqual(Stream::out, "permissions: notifications allowed by the member", kPageTimeout));
    EXPECT_TRUE(first.waitForLine(Stream::out, asking, 0ms));
    EXPECT_NE(readFile(dataDir() / "defaults.ini").find("permission-notifications=allow"), std::string::npos);
    first.stop();

    // The page reads "granted" before asking, and asking raises no question.
    auto& second = launchApp("/e2e/permissions.html?gesture=1");
    const auto again = pageSaw("permission-initial", answer->position + 1);
    ASSERT_TRUE(again) << second.transcript();
    EXPECT_EQ(again->text, "granted");
    std::string clicked;
    std::optional<DemoService::Report> answerAgain;
    ASSERT_TRUE(clickThePageUntil(
        [&] { return (answerAgain = pageSaw("permission", again->position + 1, 3s)).has_value(); }, clicked))
        << clicked;
    ASSERT_TRUE(answerAgain) << second.transcript();
    EXPECT_EQ(answerAgain->text, "granted");
    EXPECT_FALSE(second.waitForLine(Stream::out, asking, 0ms)) << second.transcript();
}

TEST_F(PermissionsTest, AClickAsTheQuestionComesUpAnswersNothingAndTheMemberAnswersLater) {
    auto& app = launchApp("/e2e/permissions.html?gesture=1");
    ASSERT_TRUE(pageSaw("permission-initial")) << app.transcript();

    // The click asks, and a second click meant for the page lands on Allow
    // the moment the question is up. It once allowed at once.
    std::string transcript;
    bool asked = false;
    for (int attempt = 0; attempt < 5 && !asked; ++attempt) {
        if (!actAsPerson("press_buttons.py", {kClickThePage, "now:Allow"}, transcript)) continue;
        asked = app.waitForLine(Stream::out, asking, 0ms).has_value();
    }
    ASSERT_TRUE(asked) << transcript << app.transcript();
    EXPECT_FALSE(pageSaw("permission", 0, 2s)) << "the question was answered by a click meant for the page";

    // Once it has been seen for a moment, the member's answer counts.
    ASSERT_TRUE(actAsPerson("press_buttons.py", {"Allow"}, transcript)) << transcript;
    const auto answer = pageSaw("permission");
    ASSERT_TRUE(answer) << app.transcript();
    EXPECT_EQ(answer->text, "granted");
}

TEST_F(PermissionsTest, AForeignFrameIsDeniedWithoutAQuestionWhereTheServiceIsAllowed) {
    std::string error;
    const auto foreign = DemoService::start(error);
    ASSERT_TRUE(foreign) << error;
    // Allowed for the service: a frame taken for its page would be granted.
    rememberNotifications("allow");

    auto& app = launchApp("/e2e/permissions.html?foreignFrame=" + std::to_string(foreign->port()));
    const auto own = pageSaw("permission-initial");
    ASSERT_TRUE(own) << app.transcript();
    EXPECT_EQ(own->text, "granted");
    ASSERT_TRUE(foreign->waitForReport("permission-initial", any, kPageTimeout)) << foreign->process().transcript();
    std::string transcript;
    std::optional<DemoService::Report> framed;
    ASSERT_TRUE(clickThePageUntil([&] { return (framed = foreign->waitForReport("permission", any, 3s)).has_value(); },
                                  transcript))
        << transcript;
    ASSERT_TRUE(framed) << foreign->process().transcript();
    EXPECT_EQ(framed->text, "denied");

    EXPECT_TRUE(actAsPerson("wait_button.py", {"Allow", "gone"}, transcript)) << transcript;
    EXPECT_FALSE(app.waitForLine(Stream::out, asking, 0ms)) << app.transcript();
    foreign->process().stop();
}

TEST_F(PermissionsTest, TheServicesNotificationIsShownAndItsActivationReachesThePage) {
    std::string error;
    const auto daemon = NotificationDaemonMock::start(error);
    ASSERT_TRUE(daemon) << error;
    rememberNotifications("allow");

    auto& app = launchApp("/e2e/permissions.html?gesture=1&notify=1");
    ASSERT_TRUE(pageSaw("permission-initial")) << app.transcript();
    std::string transcript;
    std::optional<DemoService::Report> answer;
    ASSERT_TRUE(clickThePageUntil([&] { return (answer = pageSaw("permission", 0, 3s)).has_value(); }, transcript))
        << transcript;
    ASSERT_TRUE(answer) << app.transcript();
    EXPECT_EQ(answer->text, "granted");
    ASSERT_TRUE(daemon->waitForNotify("\"Hello from the page\" \"A web notification\"", kPageTimeout))
        << daemon->process().transcript() << app.transcript();

    ASSERT_TRUE(daemon->activate(1, error)) << error;
    ASSERT_TRUE(service().waitForReport(
        "notification", [](std::string_view text) { return text == "clicked"; }, kPageTimeout))
        << app.transcript();
    EXPECT_TRUE(app.waitForLineEqual(Stream::out, "notifications: a page's notification opened", kPageTimeout));
    EXPECT_FALSE(app.waitForLine(Stream::out, asking, 0ms));
    daemon->process().stop();
}

}  // namespace
}  // namespace e2e
