#include <gtest/gtest.h>

#include <string>

#include "launched_app.h"

namespace {

using app_test::LaunchedApp;
using app_test::Lines;
using app_test::Settle;

constexpr const char* kForeignPage = "https://evil.example/watch";
constexpr const char* kServiceLink = "https://m.vantorell.kr/slow";
const std::string kMemberScript = "document.cookie='MemberID=m-1;path=/;domain=.vantorell.kr;'";

// The page on screen is the one the view has committed. While a service page
// asked for (a link handed to the app) is still loading, the other site's page
// on screen gets none of what the app keeps for the service: not the login,
// not the member cookie, not the cookie text. Once the service page commits,
// it does.
TEST(CommittedPage, AServiceLoadThatHasNotCommittedGivesThePageOnScreenNothing) {
    sim::SimPersistentState state;
    state.keychain = {{"loginToken", "LOGIN-SECRET"}, {"MemberID", "m-1"}, {"COOKIE", "SID=s1"}};
    LaunchedApp app({.settle = Settle::timedSteps, .state = std::move(state), .page = kForeignPage});
    app.controller->openLink(kServiceLink);
    app.device.mainQueue().runUntilIdle();
    ASSERT_EQ(app.loaded(), Lines{kServiceLink});
    ASSERT_EQ(app.web->url(), app_test::url(kForeignPage));
    app.mark();

    // A service frame in the foreign page asks; the foreign page finishes a
    // late load; a navigation is decided.
    app.post("getLoginInfo", "", "https://m.vantorell.kr/embed");
    app.web->finishNavigation();
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.lines(), (Lines{"refused message getLoginInfo from https://evil.example:443",
                                  "member cookie not set: the page is https://evil.example:443",
                                  "cookie snapshot not restored into https://evil.example:443", "webView didFinish"}));
    EXPECT_EQ(app.scripts(), Lines{"document.cookie;"});
    EXPECT_TRUE(app.controller->isFirstLoad());

    // A load that fails before committing leaves the foreign page where it was.
    app.web->failProvisionalNavigation(platform::Error{"NSURLErrorDomain", -1001, "timed out"});
    EXPECT_EQ(app.web->url(), app_test::url(kForeignPage));
    EXPECT_FALSE(app.web->pendingURL());

    // Asked again, it commits: the service page gets it all.
    app.controller->openLink(kServiceLink);
    app.device.mainQueue().runUntilIdle();
    app.web->commitNavigation();
    app.mark();
    app.web->finishNavigation();
    app.post("getLoginInfo", "", "https://m.vantorell.kr/embed");
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.scripts(), (Lines{kMemberScript, "document.cookie;", "document.cookie='SID=s1';",
                                    "onReceivedLoginInfo('LOGIN-SECRET','','ios')"}));
    EXPECT_FALSE(app.controller->isFirstLoad());
}

}  // namespace
