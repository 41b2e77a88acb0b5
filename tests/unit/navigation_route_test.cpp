// The route of every navigation the engine asks about, as one table: the
// decision alone, with what the system would open given, so each rule and
// the order of the rules show without a launched app.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "web/navigation_route.h"

namespace {

using hand_off::Requester;
using navigation_route::Route;

constexpr navigation_route::StoreHosts kStoreHosts{"apps.store.test", "itunes.store.test"};

struct Case {
    const char* name;
    std::optional<std::string> url;
    bool systemOpens;
    Requester requester = Requester::service;
    bool shouldPerformDownload = false;
    const char* method = "GET";
    Route expected = Route::load;
    bool leftToEngine = false;
};

platform::NavigationAction actionOf(const Case& c) {
    platform::NavigationAction action;
    if (c.url) action.request.url = platform::URL::fromString(*c.url);
    action.request.httpMethod = c.method;
    action.shouldPerformDownload = c.shouldPerformDownload;
    return action;
}

TEST(NavigationRoute, TheFirstRuleThatMatchesDecides) {
    const std::vector<Case> cases = {
        // A download the page asked for stays the engine's, whatever the link.
        {"page download", "https://m.site.test/a.pdf", false, Requester::service, true, "GET", Route::download},
        {"page download of a linked file", "https://m.site.test/fileDownload?id=1", false, Requester::foreign, true,
         "POST", Route::download},
        // What the system would not open is loaded, linked file or not.
        {"no URL", std::nullopt, false, Requester::service, false, "GET", Route::load},
        {"web page", "https://m.site.test/", false, Requester::service, false, "GET", Route::load},
        {"linked file nothing opens", "https://m.site.test/fileDownload?id=1", false, Requester::service, false, "GET",
         Route::load},
        {"file location", "file:///etc/passwd", false, Requester::service, false, "GET", Route::load},
        // A service page's linked file: the app fetches it, unless only the engine can send it.
        {"linked file", "https://m.site.test/fileDownload?id=1", true, Requester::service, false, "GET",
         Route::fetchLinkedFile},
        {"posted linked file", "https://m.site.test/fileDownload?id=1", true, Requester::service, false, "POST",
         Route::engineLinkedFile},
        // Any other frame's linked file goes on through the later rules.
        {"foreign linked file", "https://other.test/fileDownload", true, Requester::foreign, false, "POST", Route::load,
         true},
        {"unnamed frame's linked file", "https://other.test/fileDownload", true, Requester::unknown, false, "GET",
         Route::load, true},
        {"foreign linked file as a mail link", "mailto:a@b.test?subject=fileDownload", true, Requester::foreign, false,
         "GET", Route::handOffAppLink, true},
        // The app links, by prefix, before the store and the web rules.
        {"mail", "mailto:someone@site.test", true, Requester::service, false, "GET", Route::handOffAppLink},
        {"sms", "sms:+821012345678", true, Requester::foreign, false, "GET", Route::handOffAppLink},
        {"chat app", "kakaolink://send?x=1", true, Requester::service, false, "GET", Route::handOffAppLink},
        {"mail in capitals", "MAILTO:someone@site.test", true, Requester::service, false, "GET",
         Route::handOffOtherLink},
        // The store, by either host name anywhere in the link.
        {"store page", "https://apps.store.test/app/id1", true, Requester::service, false, "GET",
         Route::handOffStoreLink},
        {"store's other host", "https://itunes.store.test/app/id1", true, Requester::service, false, "GET",
         Route::handOffStoreLink},
        {"store scheme", "itms-apps://apps.store.test/app/id1", true, Requester::service, false, "GET",
         Route::handOffStoreLink},
        {"store host in the query", "https://m.site.test/?next=apps.store.test", true, Requester::service, false, "GET",
         Route::handOffStoreLink},
        // The web is loaded; every other scheme some application claims is handed off.
        {"http", "http://m.site.test/", true, Requester::service, false, "GET", Route::load},
        {"https", "https://other.test/", true, Requester::foreign, false, "GET", Route::load},
        {"tel", "tel:+821012345678", true, Requester::service, false, "GET", Route::handOffOtherLink},
        {"another app's scheme", "intent://scan/#Intent;end", true, Requester::foreign, false, "GET",
         Route::handOffOtherLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto action = actionOf(c);
        if (c.url) {
            ASSERT_TRUE(action.request.url) << *c.url;
        }
        const auto decision = navigation_route::decide(action, c.systemOpens, c.requester, kStoreHosts);
        EXPECT_EQ(decision.route, c.expected);
        EXPECT_EQ(decision.linkedFileLeftToEngine, c.leftToEngine);
    }
}

TEST(NavigationRoute, AnUnsetStoreHostMatchesNothing) {
    Case c{"web page", "https://m.site.test/", true};
    EXPECT_EQ(navigation_route::decide(actionOf(c), true, Requester::service, {"", ""}).route, Route::load);
    c.url = "custom://x";
    EXPECT_EQ(navigation_route::decide(actionOf(c), true, Requester::service, {"", ""}).route, Route::handOffOtherLink);
}

TEST(NavigationRoute, OnlyAServicePagesLinkedFileSentOtherThanByGetIsTheEngines) {
    struct Sent {
        const char* url;
        Requester requester;
        const char* method;
        bool download;
        bool expected;
    };
    const std::vector<Sent> cases = {
        {"https://m.site.test/fileDownload", Requester::service, "POST", false, true},
        {"https://m.site.test/fileDownload", Requester::service, "PUT", false, true},
        {"https://m.site.test/fileDownload", Requester::service, "GET", false, false},
        {"https://m.site.test/fileDownload", Requester::foreign, "POST", false, false},
        {"https://m.site.test/fileDownload", Requester::unknown, "POST", false, false},
        {"https://m.site.test/fileDownload", Requester::service, "POST", true, false},
        {"https://m.site.test/filedownload", Requester::service, "POST", false, false},
    };
    for (const auto& s : cases) {
        SCOPED_TRACE(std::string(s.url) + " " + s.method);
        platform::NavigationAction action;
        action.request.url = platform::URL::fromString(s.url);
        action.request.httpMethod = s.method;
        action.shouldPerformDownload = s.download;
        EXPECT_EQ(navigation_route::engineSendsLinkedFile(action, s.requester), s.expected);
    }
}

}  // namespace
