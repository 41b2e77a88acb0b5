// A login kept in HttpOnly session cookies survives a quit, as a member
// expects of an app; another site's session cookie still ends with the run,
// and a logout on the site is kept too.
#include <filesystem>
#include <string>

#include "app_fixture.h"

namespace e2e {
namespace {

using SessionCookieTest = AppTest;

TEST_F(SessionCookieTest, TheServicesSessionLoginSurvivesAQuitAndAForeignSessionDoesNot) {
    std::string error;
    const auto foreign = DemoService::start(error);
    ASSERT_TRUE(foreign) << error;
    const std::string foreignPort = std::to_string(foreign->port());
    // Each step reads the reports that came after the previous step's.
    size_t from = 0;
    size_t foreignFrom = 0;
    const auto reported = [](DemoService& server, const std::string& text, size_t& cursor) {
        const auto report = server.waitForReport(
            "session", [&text](std::string_view t) { return t == text; }, kPageTimeout, cursor);
        if (report) cursor = report->position + 1;
        return report.has_value();
    };

    // 1. Signed in on the service and on another site, each with an HttpOnly session cookie.
    ChildProcess& first =
        launchApp("/e2e/session.html?login=Login&foreignPort=" + foreignPort + "&foreignLogin=Foreign");
    ASSERT_TRUE(reported(service(), "127.0.0.1 Login 200", from)) << first.transcript();
    ASSERT_TRUE(reported(*foreign, "localhost Foreign 200", foreignFrom)) << first.transcript();
    first.stop();

    // 2. After a quit: still signed in on the service, no longer on the other site.
    ChildProcess& second =
        launchApp("/e2e/session.html?check=Login&foreignPort=" + foreignPort + "&foreignCheck=Foreign");
    ASSERT_TRUE(reported(service(), "127.0.0.1 Login 200", from)) << second.transcript();
    EXPECT_TRUE(reported(*foreign, "localhost Foreign 403", foreignFrom)) << second.transcript();
    second.stop();
    const auto kept = std::filesystem::status(dataDir() / "session-cookies.json");
    ASSERT_TRUE(std::filesystem::exists(kept)) << "nothing kept beside the cookie store";
    // The member's alone, like the cookie store.
    EXPECT_EQ(kept.permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // 3. Signed out on the site, then quit: signed out after the next start as well.
    ChildProcess& third = launchApp("/e2e/session.html?check=Login&logout=1");
    ASSERT_TRUE(reported(service(), "127.0.0.1 Login 200", from)) << third.transcript();
    ASSERT_TRUE(reported(service(), "127.0.0.1 Login 403", from)) << third.transcript();
    third.stop();
    ChildProcess& fourth = launchApp("/e2e/session.html?check=Login");
    EXPECT_TRUE(reported(service(), "127.0.0.1 Login 403", from)) << fourth.transcript();
}

}  // namespace
}  // namespace e2e
