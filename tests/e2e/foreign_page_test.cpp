// Another site's page in the app's main view gets nothing the app keeps for
// the service's member, and leaves nothing that reaches the service: not the
// member cookie, not login tokens or a permission while a service page is
// still loading over it, and no cookie of its own after a relaunch.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app_fixture.h"

namespace e2e {
namespace {

bool any(std::string_view) { return true; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Every line a process has printed so far: where later ones start.
size_t linesSoFar(ChildProcess& process) {
    return process.lines(Stream::out).size() + process.lines(Stream::err).size();
}

class ForeignPageTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        std::string error;
        foreign_ = DemoService::start(error);
        ASSERT_TRUE(foreign_) << error;
    }
    void TearDown() override {
        if (foreign_) {
            if (HasFailure()) std::cout << foreign_->process().transcript();
            foreign_->process().stop();
        }
        AppTest::TearDown();
    }
    DemoService& foreign() { return *foreign_; }
    std::string foreignPort() const { return std::to_string(foreign_->port()); }
    std::string foreignOrigin() const { return "http://localhost:" + foreignPort(); }

private:
    std::unique_ptr<DemoService> foreign_;
};

TEST_F(ForeignPageTest, SeesNoMemberCookieAndPlantsNothingThatReachesTheService) {
    // 1. The member's identifier, kept from the service's own cookie.
    {
        ChildProcess& app = launchApp("/__set-cookie?name=MemberID&value=member42&next=/e2e/probe.html");
        ASSERT_TRUE(app.waitForLineEqual(Stream::out, "@@@ viewdidload PHPSESSID  저장하기: ", kPageTimeout));
        app.stop();
    }

    // 2. A foreign page watches every cookie the app assigns in it and leaves
    //    a "MemberID" and a lasting cookie text of its own.
    {
        ChildProcess& app = launchApp("/e2e/foreign_watch.html?plant=1&foreignTop=" + foreignPort());
        const auto planted = foreign().waitForReport("planted", any, kPageTimeout);
        ASSERT_TRUE(planted) << app.transcript();
        ASSERT_TRUE(contains(planted->text, "fixated=EVIL42")) << planted->text;
        // The service page's finish, then the foreign page's, and the
        // cookie-store read that follows it.
        const auto finished = [](std::string_view l) { return l == "webView didFinish"; };
        const auto first = app.waitForLineAt(Stream::out, finished, kPageTimeout);
        ASSERT_TRUE(first) << app.transcript();
        const auto second = app.waitForLineAt(Stream::out, finished, kPageTimeout, first->position + 1);
        ASSERT_TRUE(second) << app.transcript();
        ASSERT_TRUE(app.waitForLineAt(
            Stream::out, [](std::string_view l) { return l == "@@@ viewdidload cookie Data ==> "; }, kPageTimeout,
            second->position));
        // Reports arrive in the page's order: one sent after that has everything before it.
        ASSERT_TRUE(foreign().waitForReport("watching", any, kPageTimeout, linesSoFar(foreign().process())));
        for (const auto& write : foreign().reports("cookie-write")) {
            EXPECT_FALSE(contains(write, "member42")) << "the foreign page saw the member's identifier: " << write;
        }
        EXPECT_TRUE(app.waitForLineEqual(Stream::out, "member cookie not set: the page is " + foreignOrigin(), 0ms));
        EXPECT_TRUE(app.waitForLineEqual(Stream::out, "member cookie of another site not kept: localhost", 0ms));
        app.stop();
    }

    // 3. Relaunched on the service: its own identifier comes back, nothing the
    //    foreign page left does.
    const size_t relaunched = linesSoFar(service().process());
    ChildProcess& app = launchApp("/e2e/probe.html");
    const auto own = service().waitForReport(
        "cookies", [](std::string_view c) { return contains(c, "MemberID=member42"); }, kPageTimeout, relaunched);
    ASSERT_TRUE(own) << "the member's own identifier did not come back\n" << app.transcript();
    // A restored text would come with a reload, and more reports after it.
    const auto planted = [](std::string_view c) { return contains(c, "EVIL42") || contains(c, "planted7"); };
    EXPECT_FALSE(service().waitForReport("cookies", planted, 5s, relaunched))
        << "the foreign page's cookies reached the service";
    EXPECT_EQ(app.waitForLineEqual(Stream::out, "cookie set Log : ", 0ms), std::nullopt) << "a snapshot was restored";
}

TEST_F(ForeignPageTest, GetsNothingWhileAServiceLinkIsStillLoadingOverItNorAfterGoingBack) {
    // Kept for the service: a page taken for the service's would be granted it.
    std::ofstream(dataDir() / "defaults.ini") << "[Defaults]\npermission-location=allow\n";

    // The foreign page holds a service frame that keeps asking for the login;
    // its own page asks for the location, once, later.
    ChildProcess& app = launchApp("/e2e/foreign_watch.html?serviceFrame=1&askAfter=8000&foreignTop=" + foreignPort());
    ASSERT_TRUE(foreign().waitForReport(
        "loaded", [](std::string_view t) { return t == "top"; }, kPageTimeout))
        << app.transcript();
    const std::string refused = "refused message getLoginInfo from " + foreignOrigin();
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, refused, kPageTimeout)) << app.transcript();

    // A service link handed to the running app loads slowly: the foreign page
    // stays on screen meanwhile, and is then left for a page that goes back.
    const std::string link = service().url("/__slow?ms=20000&to=/e2e/foreign_watch.html?back=1");
    ChildProcess& second = launchApp("/e2e/probe.html", {link});
    ASSERT_TRUE(second.waitForExit(kExitTimeout)) << second.transcript();
    ASSERT_TRUE(app.waitForLineEqual(Stream::out, "link : " + link, kPageTimeout)) << app.transcript();
    const size_t handed = linesSoFar(foreign().process());

    const auto location = foreign().waitForReport("location", any, kPageTimeout, handed);
    ASSERT_TRUE(location) << "the foreign page asked before the link was handed, or not at all";
    EXPECT_EQ(location->text, "denied");
    EXPECT_TRUE(service().reports("back").empty()) << "the slow page came before the foreign page asked";
    EXPECT_TRUE(foreign().reports("login").empty()) << "the foreign page got the member's login";

    // The service page comes, and goes back: the foreign page is the page again.
    const auto back = service().waitForReport("back", any, 30s);
    ASSERT_TRUE(back) << app.transcript();
    const auto posting = service().waitForReport("frame-post", any, kPageTimeout, back->position);
    ASSERT_TRUE(posting && service().waitForReport("frame-post", any, kPageTimeout, posting->position + 1))
        << "the foreign page and its frame did not come back";
    // Reports arrive in the page's order: one sent after that has everything before it.
    ASSERT_TRUE(foreign().waitForReport("watching", any, kPageTimeout, linesSoFar(foreign().process())));
    // The slow service page may ask for, and get, the login before it goes
    // back: only the foreign page's reports tell whether it got any.
    EXPECT_TRUE(foreign().reports("login").empty()) << "the foreign page got the member's login after going back";
}

}  // namespace
}  // namespace e2e
