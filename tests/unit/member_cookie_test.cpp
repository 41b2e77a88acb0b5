#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_device.h"

namespace {

using sim::SimDevice;
using sim::SimWebView;
using Writes = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kReadBack = "document.cookie;";
constexpr const char* kSetLine = "@@@ PHPSESSID  저장~~: ";
constexpr const char* kStoredLine = "@@@ viewdidload PHPSESSID  저장하기: ";

sim::SimPersistentState keptMemberID(std::optional<std::string> kept, std::vector<platform::Cookie> cookies = {}) {
    sim::SimPersistentState state;
    if (kept) state.keychain["MemberID"] = *kept;
    state.cookies = std::move(cookies);
    return state;
}

std::string memberCookieScript(const std::string& escaped, const std::string& domain = ".vantorell.kr") {
    return "document.cookie='MemberID=" + escaped + ";path=/;domain=" + domain + ";'";
}

std::vector<std::string> sources(const SimWebView& webView) {
    std::vector<std::string> out;
    for (const auto& script : webView.evaluatedScripts()) out.push_back(script.source);
    return out;
}

// Answers every evaluation still waiting, with no result, until none is left.
void resolveEverything(SimDevice& device) { device.resolvePendingScripts(); }

TEST(MemberCookie, SetsTheKeptValueThenCapturesTheStoresCookieInOrder) {
    SimDevice device(keptMemberID(
        "kept-1", {{"PHPSESSID", "sess", "m.vantorell.kr", "/"}, {"MemberID", "fresh-2", ".vantorell.kr", "/"}}));
    ASSERT_TRUE(device.launch());
    device.mainQueue().runUntilIdle();
    auto& webView = *device.webView();
    auto& log = device.log();

    const auto setScript = webView.findPendingScript(memberCookieScript("kept-1"));
    const auto readBack = webView.findPendingScript(kReadBack);
    ASSERT_TRUE(setScript && readBack);
    EXPECT_LT(*setScript, *readBack);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"13 ver", kSetLine}));

    webView.resolveScript(*setScript, nlohmann::json("MemberID=kept-1"));
    device.mainQueue().runUntilIdle();
    EXPECT_EQ(log.linesFrom(2), (std::vector<std::string>{"cookie obj ", "cookie error nil"}));
    EXPECT_EQ(device.cookieStore().getAllCookiesCount(), 0);

    // A failed read-back still leads to the capture, and only once it has completed.
    webView.resolveScript(*readBack, std::nullopt,
                          platform::Error{"WKErrorDomain", 4, "A JavaScript exception occurred"});
    EXPECT_EQ(device.cookieStore().getAllCookiesCount(), 0);
    device.mainQueue().runUntilIdle();
    EXPECT_EQ(device.cookieStore().getAllCookiesCount(), 1);
    EXPECT_EQ(log.linesFrom(4), (std::vector<std::string>{
                                    "getCookie : ",
                                    "@@@ viewdidload cookie Data ==> ",
                                    "@@@ viewdidload cookie ==> PHPSESSID",
                                    "@@@ viewdidload cookie ==> MemberID",
                                    kStoredLine,
                                }));
    EXPECT_EQ(device.keychain().writes(), (Writes{{"MemberID", "fresh-2"}}));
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
        SimDevice device(keptMemberID("m"));
        device.launch();
        device.webView()->resolveScript(*device.webView()->findPendingScript(memberCookieScript("m")), std::nullopt,
                                        c.error);
        device.mainQueue().runUntilIdle();
        EXPECT_EQ(device.log().linesFrom(2), (std::vector<std::string>{"cookie obj ", c.line}));
    }
}

TEST(MemberCookie, CapturesMemberIDFromEveryDomainLastOneWinning) {
    SimDevice device(keptMemberID(std::nullopt, {
                                                    {"MemberID", "first", ".vantorell.kr", "/"},
                                                    {"memberid", "lower", ".vantorell.kr", "/"},
                                                    {"MemberID", "second", "other.example", "/"},
                                                    {"MEMBERID", "upper", "m.vantorell.kr", "/"},
                                                }));
    device.launch();
    const auto before = device.log().lines().size();
    resolveEverything(device);

    EXPECT_EQ(device.keychain().writes(), (Writes{{"MemberID", "first"}, {"MemberID", "second"}}));
    EXPECT_EQ(device.keychain().values().at("MemberID"), "second");
    EXPECT_EQ(device.log().linesFrom(before), (std::vector<std::string>{
                                                  "getCookie : ",
                                                  "@@@ viewdidload cookie Data ==> ",
                                                  "@@@ viewdidload cookie ==> MemberID",
                                                  kStoredLine,
                                                  "@@@ viewdidload cookie ==> memberid",
                                                  "@@@ viewdidload cookie ==> MemberID",
                                                  kStoredLine,
                                                  "@@@ viewdidload cookie ==> MEMBERID",
                                              }));
}

TEST(MemberCookie, WithoutAKeptValueOnlyTheReadBackAndCaptureRun) {
    SimDevice device(keptMemberID(std::nullopt, {{"MemberID", "from-site", ".vantorell.kr", "/"}}));
    device.launch();
    device.mainQueue().runUntilIdle();

    EXPECT_EQ(sources(*device.webView()), (std::vector<std::string>{"navigator.userAgent", kReadBack}));
    EXPECT_EQ(device.log().count(kSetLine), 0u);
    resolveEverything(device);
    EXPECT_EQ(device.keychain().writes(), (Writes{{"MemberID", "from-site"}}));
}

TEST(MemberCookie, KeptValueIsPlacedInTheScriptEscapedWithTheConfiguredDomain) {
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
        SimDevice device(keptMemberID(c.kept));
        device.settings().cookieDomain = c.domain;
        device.launch();
        EXPECT_EQ(sources(*device.webView()), (std::vector<std::string>{"navigator.userAgent", c.script, kReadBack}));
        EXPECT_EQ(device.log().count(kSetLine), 1u);
    }
}

TEST(MemberCookie, ADomainThatIsNotAHostNameIsNeverPlacedInAScriptButTheCaptureStillRuns) {
    for (const char* domain : {".vantorell.kr';location='https://evil.test", ".vantorell.kr;secure", ""}) {
        SCOPED_TRACE(domain);
        SimDevice device(keptMemberID("kept-1", {{"MemberID", "fresh-2", ".vantorell.kr", "/"}}));
        device.settings().cookieDomain = domain;
        ASSERT_TRUE(device.launch());
        device.mainQueue().runUntilIdle();

        EXPECT_EQ(sources(*device.webView()), (std::vector<std::string>{"navigator.userAgent", kReadBack}));
        EXPECT_EQ(device.log().lines(),
                  (std::vector<std::string>{"13 ver", "member cookie not set: the cookie domain is not a host name"}));
        resolveEverything(device);
        EXPECT_EQ(device.keychain().writes(), (Writes{{"MemberID", "fresh-2"}}));
        EXPECT_EQ(device.log().count(kSetLine), 0u);
    }
}

TEST(MemberCookie, NoCookieValueOrKeptValueReachesTheLog) {
    SimDevice device(keptMemberID("KEPT-SECRET", {{"MemberID", "COOKIE-SECRET", ".vantorell.kr", "/"},
                                                  {"PHPSESSID", "SESSION-SECRET", ".vantorell.kr", "/"}}));
    device.launch();
    auto& webView = *device.webView();
    webView.resolveScript(*webView.findPendingScript(memberCookieScript("KEPT-SECRET")),
                          nlohmann::json("MemberID=KEPT-SECRET"));
    webView.resolveScript(*webView.findPendingScript(kReadBack),
                          nlohmann::json("MemberID=KEPT-SECRET; PHPSESSID=SESSION-SECRET"));
    device.mainQueue().runUntilIdle();

    ASSERT_EQ(device.keychain().writes(), (Writes{{"MemberID", "COOKIE-SECRET"}}));
    for (const auto& line : device.log().lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

TEST(MemberCookie, KeptValueCrossesARelaunchAndOutlivesALogOut) {
    sim::SimPersistentState kept;
    {
        SimDevice first(keptMemberID(std::nullopt, {{"MemberID", "from-site", ".vantorell.kr", "/"}}));
        first.launch();
        resolveEverything(first);
        kept = first.persistentState();
    }
    SimDevice second(kept);
    second.launch();
    resolveEverything(second);
    EXPECT_EQ(second.webView()->evaluatedScripts()[1].source, memberCookieScript("from-site"));

    // The site logs out: its cookie is gone, the kept value stays and is set again.
    second.cookieStore().setCookies({{"PHPSESSID", "s", ".vantorell.kr", "/"}});
    const auto writesBefore = second.keychain().writes().size();
    second.controller()->refreshMemberCookie();
    EXPECT_EQ(second.webView()->findPendingScript(memberCookieScript("from-site")).has_value(), true);
    resolveEverything(second);
    EXPECT_EQ(second.keychain().writes().size(), writesBefore);
    EXPECT_EQ(second.keychain().values().at("MemberID"), "from-site");
}

}  // namespace
