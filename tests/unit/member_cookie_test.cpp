/*
 * Drives refreshMemberCookie() step by step and checks both directions of the member cookie: the
 * value kept in the keychain is set in the page by a script, and the service's cookie in the
 * engine's store is captured back into the keychain. A refresh evaluates the set script, if
 * allowed, then a read-back of document.cookie; the store is read after the read-back has been
 * answered and the main queue has run. Tests therefore start the refresh, answer scripts by index
 * or all together, drain the queue, and then read scripts, log lines and keychain writes since the
 * last mark.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launched_app.h"
#include "sim/sim_device.h"

namespace {

using app_test::LaunchedApp;
using app_test::Lines;
using app_test::Settle;
using app_test::Writes;
using sim::SimDevice;
using sim::SimWebView;

constexpr const char* kReadBack = "document.cookie;";
constexpr const char* kSetLine = "@@@ PHPSESSID  저장~~: ";
constexpr const char* kStoredLine = "@@@ viewdidload PHPSESSID  저장하기: ";

// Without a value the key stays absent from the keychain, which differs from an empty text: an
// empty text is stored and later set like any other value.
sim::SimPersistentState keptMemberID(std::optional<std::string> kept) {
    sim::SimPersistentState state;
    if (kept) state.keychain["MemberID"] = *kept;
    return state;
}

// Launched with the launch-time work done, showing the service's page, the
// engine's store then holding `cookies`: a refresh started now is what a test
// reads.
struct OnServicePage : LaunchedApp {
    // Order matters in this constructor. The base launches and has the launch-time evaluations
    // answered while the store has none of these cookies, so the read-back made at launch cannot
    // capture them; the store is filled afterwards. The base has also placed its mark, so the test
    // reads just the refresh it starts itself.
    explicit OnServicePage(std::optional<std::string> kept, std::vector<platform::Cookie> cookies = {},
                           std::optional<std::string> cookieDomain = std::nullopt)
        : LaunchedApp({.settle = Settle::scripts,
                       .state = keptMemberID(std::move(kept)),
                       .cookieDomain = std::move(cookieDomain),
                       .page = app_test::kServicePage}) {
        device.cookieStore().setCookies(std::move(cookies));
    }
};

// Takes the value already escaped, so that each test spells out the escaping it expects. For
// example "a\\'b" in C++ source puts a backslash before the quote in the script.
std::string memberCookieScript(const std::string& escaped, const std::string& domain = ".vantorell.kr") {
    return "document.cookie='MemberID=" + escaped + ";path=/;domain=" + domain + ";'";
}

// Unlike LaunchedApp::scripts(), this lists the evaluations from the very start of a plain
// SimDevice, with no mark involved.
std::vector<std::string> sources(const SimWebView& webView) {
    std::vector<std::string> out;
    for (const auto& script : webView.evaluatedScripts()) out.push_back(script.source);
    return out;
}

TEST(MemberCookie, SetsTheKeptValueThenCapturesTheStoresCookieInOrder) {
    OnServicePage app("kept-1",
                      {{"PHPSESSID", "sess", "m.vantorell.kr", "/"}, {"MemberID", "fresh-2", ".vantorell.kr", "/"}});
    auto& webView = *app.web;
    // The launch may have read the store already, so the checks below compare against this count
    // and not against zero.
    const int readsBefore = app.device.cookieStore().getAllCookiesCount();
    app.controller->refreshMemberCookie();

    const auto setScript = app.script(memberCookieScript("kept-1"));
    const auto readBack = app.script(kReadBack);
    // The indices are dereferenced next, and a missing script would leave an empty optional, so
    // the test has to stop here.
    ASSERT_TRUE(setScript && readBack);
    EXPECT_LT(*setScript, *readBack);
    EXPECT_EQ(app.lines(), Lines{kSetLine});

    // The set script is answered first and by itself, which shows that its completion logs two
    // lines but does not start the capture. The result text passed in must not show up after
    // "cookie obj ".
    webView.resolveScript(*setScript, nlohmann::json("MemberID=kept-1"));
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.lines(), (Lines{kSetLine, "cookie obj ", "cookie error nil"}));
    EXPECT_EQ(app.device.cookieStore().getAllCookiesCount(), readsBefore);

    // A failed read-back still leads to the capture, and only once it has completed.
    webView.resolveScript(*readBack, std::nullopt,
                          platform::Error{"WKErrorDomain", 4, "A JavaScript exception occurred"});
    // The count is still unchanged right after the answer: the completion arrives through the main
    // queue, and the store is read once that queue runs.
    EXPECT_EQ(app.device.cookieStore().getAllCookiesCount(), readsBefore);
    app.device.mainQueue().runUntilIdle();
    EXPECT_EQ(app.device.cookieStore().getAllCookiesCount(), readsBefore + 1);
    // Skips the three lines checked above (the set line, "cookie obj " and "cookie error nil"),
    // leaving what the capture logged. The store's two cookies are listed by name, and the stored
    // line follows MemberID.
    EXPECT_EQ(app.device.log().linesFrom(app.logFrom + 3), (Lines{
                                                               "getCookie : ",
                                                               "@@@ viewdidload cookie Data ==> ",
                                                               "@@@ viewdidload cookie ==> PHPSESSID",
                                                               "@@@ viewdidload cookie ==> MemberID",
                                                               kStoredLine,
                                                           }));
    // One write, with the store's value replacing "kept-1"; the PHPSESSID cookie is listed in the
    // log but not kept.
    EXPECT_EQ(app.writes(), (Writes{{"MemberID", "fresh-2"}}));
}

TEST(MemberCookie, CookieScriptErrorIsLoggedByDescription) {
    const struct {
        std::optional<platform::Error> error;
        const char* line;
    } cases[] = {
        {std::nullopt, "cookie error nil"},
        {platform::Error{"WKErrorDomain", 4, "A JavaScript exception occurred"},
         "cookie error A JavaScript exception occurred"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        OnServicePage app("m");
        app.controller->refreshMemberCookie();
        // The optional is dereferenced without a check because the fixture shows a service page
        // with a kept value, the condition under which the set script is evaluated.
        app.web->resolveScript(*app.script(memberCookieScript("m")), std::nullopt, c.error);
        app.device.mainQueue().runUntilIdle();
        EXPECT_EQ(app.lines(), (Lines{kSetLine, "cookie obj ", c.line}));
    }
}

// The script runs in whatever the view has committed, where a page may watch
// every cookie assignment: the kept value goes only to the service's pages.
// The read-back and the capture run either way.
TEST(MemberCookie, TheKeptValueIsSetOnlyInAServicePageTheViewHasCommitted) {
    // The port is part of the logged origin even where the address leaves it out, hence ":443" for
    // plain https addresses. The lookalike host begins with the service's name but ends in another
    // domain, so comparing the start of the host would wrongly accept it.
    const struct {
        const char* what;
        std::optional<std::string> page;  // absent: nothing committed yet
        const char* skipped;              // nullptr: the value is set
    } cases[] = {
        {"the service's base origin", "https://m.vantorell.kr/main", nullptr},
        {"a host in the cookie domain", "https://shop.vantorell.kr/cart?x=1", nullptr},
        {"another site", "https://evil.example/watch", "member cookie not set: the page is https://evil.example:443"},
        {"a lookalike host", "https://m.vantorell.kr.evil.example/",
         "member cookie not set: the page is https://m.vantorell.kr.evil.example:443"},
        {"a blank page", "about:blank", "member cookie not set: the page is about:"},
        {"nothing committed yet", std::nullopt, "member cookie not set: the page is no page"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OnServicePage app("KEPT-SECRET");
        // Replaces the service page that the fixture had shown; an empty optional puts the view
        // back to having committed nothing.
        app.web->setCurrentURL(c.page ? platform::URL::fromString(*c.page) : std::nullopt);
        app.controller->refreshMemberCookie();
        if (c.skipped) {
            // A skipped set leaves one script and one line that names the page's origin and not
            // the value.
            EXPECT_EQ(app.scripts(), Lines{kReadBack});
            EXPECT_EQ(app.lines(), Lines{c.skipped});
        } else {
            EXPECT_EQ(app.scripts(), (Lines{memberCookieScript("KEPT-SECRET"), kReadBack}));
            EXPECT_EQ(app.lines(), Lines{kSetLine});
        }
        // Answering the scripts lets the capture run as well, so the search for the marker covers
        // the lines of the whole refresh and of the launch before it.
        app.device.resolvePendingScripts();
        for (const auto& line : app.device.log().lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    }

    // At launch the view has committed nothing: the value waits for the first page.
    SimDevice device(keptMemberID("kept"));
    ASSERT_TRUE(device.launch());
    device.mainQueue().runUntilIdle();
    // The full list from launch on: the user agent query and the read-back, with no set script
    // between or after them although a value is kept.
    EXPECT_EQ(sources(*device.webView()), (Lines{"navigator.userAgent", kReadBack}));
    EXPECT_EQ(device.log().lines(), (Lines{"13 ver", "member cookie not set: the page is no page"}));
}

// Any site may name a cookie "MemberID": only one set for the service (its
// base host, or a host or the domain of the member cookie) is the member's.
TEST(MemberCookie, CapturesOnlyTheServicesMemberIDTheLastOneWinning) {
    // Each entry tests one way to be refused or accepted. The names "memberid" and "MEMBERID"
    // differ in letter case and are passed over without a line of their own. "evilvantorell.kr"
    // ends with the service's domain but has no dot before it, "vantorell.kr.evil.test" merely
    // starts with it, and the empty domain belongs to no host.
    OnServicePage app(std::nullopt, {
                                        {"MemberID", "first", ".vantorell.kr", "/"},
                                        {"memberid", "lower", ".vantorell.kr", "/"},
                                        {"MemberID", "foreign", "other.example", "/"},
                                        {"MemberID", "second", "m.vantorell.kr", "/"},
                                        {"MEMBERID", "upper", "m.vantorell.kr", "/"},
                                        {"MemberID", "lookalike", "evilvantorell.kr", "/"},
                                        {"MemberID", "suffix", "vantorell.kr.evil.test", "/"},
                                        {"MemberID", "nowhere", "", "/"},
                                    });
    app.controller->refreshMemberCookie();
    app.device.resolvePendingScripts();

    // Both accepted cookies are written in store order, so the later write is the one that
    // remains: "first", then "second". The refused and differently spelled ones leave no write at
    // all.
    EXPECT_EQ(app.writes(), (Writes{{"MemberID", "first"}, {"MemberID", "second"}}));
    EXPECT_EQ(app.device.keychain().values().at("MemberID"), "second");
    EXPECT_EQ(app.lines(), (Lines{
                               "getCookie : ",
                               "@@@ viewdidload cookie Data ==> ",
                               "@@@ viewdidload cookie ==> MemberID",
                               kStoredLine,
                               "@@@ viewdidload cookie ==> memberid",
                               "@@@ viewdidload cookie ==> MemberID",
                               "member cookie of another site not kept: other.example",
                               "@@@ viewdidload cookie ==> MemberID",
                               kStoredLine,
                               "@@@ viewdidload cookie ==> MEMBERID",
                               "@@@ viewdidload cookie ==> MemberID",
                               "member cookie of another site not kept: evilvantorell.kr",
                               "@@@ viewdidload cookie ==> MemberID",
                               "member cookie of another site not kept: vantorell.kr.evil.test",
                               "@@@ viewdidload cookie ==> MemberID",
                               "member cookie of another site not kept: ",
                           }));
}

TEST(MemberCookie, WithoutAKeptValueOnlyTheReadBackAndCaptureRun) {
    OnServicePage app(std::nullopt, {{"MemberID", "from-site", ".vantorell.kr", "/"}});
    app.controller->refreshMemberCookie();

    EXPECT_EQ(app.scripts(), Lines{kReadBack});
    // With nothing kept there is nothing to skip either, so the refresh logs neither the set line
    // nor a "not set" line before the capture.
    EXPECT_TRUE(app.lines().empty());
    app.device.resolvePendingScripts();
    EXPECT_EQ(app.writes(), (Writes{{"MemberID", "from-site"}}));
}

TEST(MemberCookie, KeptValueIsPlacedInTheScriptEscapedWithTheConfiguredDomain) {
    // The value ends up inside a single-quoted JavaScript string. In the fourth case an unescaped
    // quote would close that string after "x" and the rest would run as a statement; escaped, both
    // quotes stay part of the value. The last case shows that the domain comes from the settings.
    const struct {
        const char* kept;
        const char* domain;
        std::string script;
    } cases[] = {
        {"abc123", ".vantorell.kr", memberCookieScript("abc123")},
        // The empty text is a kept value too.
        {"", ".vantorell.kr", memberCookieScript("")},
        {"a'b", ".vantorell.kr", memberCookieScript("a\\'b")},
        {"x';location='https://evil.test", ".vantorell.kr", memberCookieScript("x\\';location=\\'https://evil.test")},
        {"abc123", ".service.test", memberCookieScript("abc123", ".service.test")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        OnServicePage app(c.kept, {}, c.domain);
        app.controller->refreshMemberCookie();
        EXPECT_EQ(app.scripts(), (Lines{c.script, kReadBack}));
        EXPECT_EQ(app.lines(), Lines{kSetLine});
    }
}

TEST(MemberCookie, ADomainThatIsNotAHostNameIsNeverPlacedInAScriptButTheCaptureStillRuns) {
    // The first domain would close the script's string with its quote, the second would add an
    // attribute to the cookie, and the empty one names no host. The kept value itself is harmless
    // here, so the refusal is down to the domain alone.
    for (const char* domain : {".vantorell.kr';location='https://evil.test", ".vantorell.kr;secure", ""}) {
        SCOPED_TRACE(domain);
        // The base URL's own host is the service's whatever the domain setting.
        OnServicePage app("kept-1", {{"MemberID", "fresh-2", "m.vantorell.kr", "/"}}, domain);
        app.controller->refreshMemberCookie();

        EXPECT_EQ(app.scripts(), Lines{kReadBack});
        EXPECT_EQ(app.lines(), Lines{"member cookie not set: the cookie domain is not a host name"});
        app.device.resolvePendingScripts();
        EXPECT_EQ(app.writes(), (Writes{{"MemberID", "fresh-2"}}));
        // Counts over the whole log, so the set line must be absent from the launch too and not
        // just from this refresh.
        EXPECT_EQ(app.device.log().count(kSetLine), 0u);
    }
}

TEST(MemberCookie, NoCookieValueOrKeptValueReachesTheLog) {
    OnServicePage app("KEPT-SECRET", {{"MemberID", "COOKIE-SECRET", ".vantorell.kr", "/"},
                                      {"PHPSESSID", "SESSION-SECRET", ".vantorell.kr", "/"},
                                      {"MemberID", "FOREIGN-SECRET", "evil.example", "/"}});
    auto& webView = *app.web;
    app.controller->refreshMemberCookie();
    // The answers carry the secrets as well, so a completion that logged its result would be
    // caught, not just one that logged the cookies or the kept value.
    webView.resolveScript(*app.script(memberCookieScript("KEPT-SECRET")), nlohmann::json("MemberID=KEPT-SECRET"));
    webView.resolveScript(*app.script(kReadBack), nlohmann::json("MemberID=KEPT-SECRET; PHPSESSID=SESSION-SECRET"));
    app.device.resolvePendingScripts();

    // Confirms first that the capture really handled the cookie; without that, finding no secret
    // in the log would prove little.
    ASSERT_EQ(app.writes(), (Writes{{"MemberID", "COOKIE-SECRET"}}));
    for (const auto& line : app.device.log().lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

TEST(MemberCookie, KeptValueCrossesARelaunchAndOutlivesALogOut) {
    sim::SimPersistentState kept;
    {
        OnServicePage first(std::nullopt, {{"MemberID", "from-site", ".vantorell.kr", "/"}});
        first.controller->refreshMemberCookie();
        first.device.resolvePendingScripts();
        kept = first.device.persistentState();
    }
    // Uses LaunchedApp directly because the whole state of the first run is handed over;
    // OnServicePage would build a state from a single value.
    LaunchedApp second({.settle = Settle::scripts, .state = kept, .page = app_test::kServicePage});
    second.controller->refreshMemberCookie();
    EXPECT_EQ(second.scripts(), (Lines{memberCookieScript("from-site"), kReadBack}));
    second.device.resolvePendingScripts();

    // The site logs out: its cookie is gone, the kept value stays and is set again.
    second.device.cookieStore().setCookies({{"PHPSESSID", "s", ".vantorell.kr", "/"}});
    // Moves the mark past the first refresh, since script() returns the first match after it and
    // would otherwise find the earlier evaluation.
    second.mark();
    second.controller->refreshMemberCookie();
    EXPECT_TRUE(second.script(memberCookieScript("from-site")).has_value());
    second.device.resolvePendingScripts();
    // The store no longer has a MemberID cookie. A capture that finds none writes nothing, so the
    // value from before the log-out remains.
    EXPECT_TRUE(second.writes().empty());
    EXPECT_EQ(second.device.keychain().values().at("MemberID"), "from-site");
}

}  // namespace
