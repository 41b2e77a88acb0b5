// The member cookie outlives the page's own deletion: the app keeps the
// engine's "MemberID" in the keychain and sets it in the page again, in the
// same run and in the next one.
#include <random>
#include <string>

#include "app_fixture.h"

namespace e2e {
namespace {

constexpr const char* kKeptLine = "@@@ viewdidload PHPSESSID  저장하기: ";
constexpr const char* kSettingLine = "@@@ PHPSESSID  저장~~: ";

std::string freshValue() {
    std::random_device random;
    return "m" + std::to_string(random()) + std::to_string(random());
}

// document.cookie reads "a=1; b=2".
bool hasCookie(std::string_view cookies, std::string_view pair) {
    for (size_t at = 0; (at = cookies.find(pair, at)) != std::string_view::npos; at += pair.size()) {
        const bool starts = at == 0 || cookies.substr(at - 2, 2) == "; ";
        const size_t end = at + pair.size();
        if (starts && (end == cookies.size() || cookies[end] == ';')) return true;
    }
    return false;
}

using MemberCookieTest = AppTest;

TEST_F(MemberCookieTest, AppSetsTheMemberCookieAgainAfterThePageDeletedIt) {
    const std::string value = freshValue();
    const std::string pair = "MemberID=" + value;
    const auto withCookie = [&](std::string_view cookies) { return hasCookie(cookies, pair); };

    // 1. The server sets the cookie; the app finds it in the engine's store
    //    and keeps it.
    {
        ChildProcess& app = launchApp("/__set-cookie?name=MemberID&value=" + value + "&next=/e2e/probe.html");
        ASSERT_TRUE(service().waitForReport("cookies", withCookie, kPageTimeout))
            << "the page never saw the server's cookie";
        ASSERT_TRUE(app.waitForLineEqual(Stream::out, kKeptLine, kPageTimeout));
        app.stop();
    }

    // 2. Relaunch: the page deletes the cookie once, on load; the app sets it
    //    again from what it kept. (Whether the store still holds the server's
    //    copy at this point depends on how far the first run got: the app's own
    //    refresh replaces it with a session cookie. The engine also reads its
    //    store apart from the page's document.cookie writes, so the kept line is
    //    not asserted here.)
    {
        ChildProcess& app = launchApp("/e2e/probe.html?forget=MemberID");
        const auto forgot = service().waitForReport(
            "forgot", [](std::string_view) { return true; }, kPageTimeout);
        ASSERT_TRUE(forgot);
        ASSERT_FALSE(withCookie(forgot->text)) << "the page could not delete it: " << forgot->text;
        ASSERT_TRUE(service().waitForReport("cookies", withCookie, kPageTimeout, forgot->position))
            << "the app did not set the cookie again after the page deleted it";
        ASSERT_TRUE(app.waitForLineEqual(Stream::out, kSettingLine, kPageTimeout));
        app.stop();
    }

    // 3. What the app set is a session cookie, gone with the process; the next
    //    launch sets it from the keychain alone.
    const size_t before = service().process().lines(Stream::out).size();
    ChildProcess& app = launchApp("/e2e/probe.html");
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, kSettingLine, kPageTimeout));
    EXPECT_TRUE(service().waitForReport("cookies", withCookie, kPageTimeout, before))
        << "the kept cookie did not reach the page after a relaunch";
}

}  // namespace
}  // namespace e2e
