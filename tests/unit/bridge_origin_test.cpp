/*
 * Checks which senders the app listens to, judged by the address of the posting frame and of the
 * page on show. Each row sets up both addresses, posts a save, a read and a call, drains the queue
 * and then expects either all three effects or three refusals and nothing more. The second test
 * covers an engine that names the posting frame, where a missing frame is itself a reason to
 * refuse.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launched_app.h"

namespace {

using app_test::Bridge;
using app_test::Lines;
using Json = nlohmann::json;

// what labels the row in a failure; refusedFrom is the sender as the refusal line words it, and
// being null is what marks a row as served.
struct SenderCase {
    const char* what;
    std::optional<std::string> frame;  // absent: the engine could not tell
    std::optional<std::string> page;   // absent: the view shows no page yet
    const char* cookieDomain;
    const char* refusedFrom;  // nullptr: acted on
};

// A message acts only when both the posting frame and the page the main web
// view shows are the service's; anything else leaves one line and nothing else.
TEST(BridgeSender, OnlyTheServicesPagesAreServed) {
    const char* service = "https://m.vantorell.kr/main";
    // When one of the two addresses is foreign, the refusal names that one, be it the frame or the
    // page. Origins are written with their port even when it is the default, so https gives :443
    // and http gives :80. The lookalike row guards the domain comparison: evilvantorell.kr ends in
    // "vantorell.kr" but not in ".vantorell.kr". The rows with raw brackets and bars make sure
    // that such a query neither shuts out a service page nor hides a foreign one.
    const SenderCase cases[] = {
        {"service page", service, service, ".vantorell.kr", nullptr},
        {"service page, no frame URL", std::nullopt, service, ".vantorell.kr", nullptr},
        {"service frame on a cookie-domain page", "https://m.vantorell.kr/embed", "https://shop.vantorell.kr/",
         ".vantorell.kr", nullptr},
        {"cookie-domain subdomain", "https://img.vantorell.kr/x", "https://shop.vantorell.kr/", ".vantorell.kr",
         nullptr},
        {"foreign page", "https://evil.example/x", "https://evil.example/x", ".vantorell.kr",
         "https://evil.example:443"},
        {"foreign page, no frame URL", std::nullopt, "https://evil.example/x", ".vantorell.kr",
         "https://evil.example:443"},
        {"foreign iframe on a service page", "https://ads.example/frame", service, ".vantorell.kr",
         "https://ads.example:443"},
        {"service iframe on a foreign page", "https://m.vantorell.kr/embed", "https://evil.example/", ".vantorell.kr",
         "https://evil.example:443"},
        {"http instead of https", "http://m.vantorell.kr/main", "http://m.vantorell.kr/main", "",
         "http://m.vantorell.kr:80"},
        {"another port", "https://m.vantorell.kr:8443/", "https://m.vantorell.kr:8443/", "",
         "https://m.vantorell.kr:8443"},
        {"lookalike host", "https://evilvantorell.kr/", "https://evilvantorell.kr/", ".vantorell.kr",
         "https://evilvantorell.kr:443"},
        {"blank frame on a service page", "about:blank", service, ".vantorell.kr", "about:"},
        {"no page yet, no frame URL", std::nullopt, std::nullopt, ".vantorell.kr", "no page"},
        {"service page with PHP-array query", "https://m.vantorell.kr/odd.html?cat[]=3&v=a|b",
         "https://m.vantorell.kr/odd.html?cat[]=3&v=a|b", ".vantorell.kr", nullptr},
        {"foreign iframe with raw brackets and bars", "https://ads.example/f?x[]=1|2", service, ".vantorell.kr",
         "https://ads.example:443"},
        {"frame address that cannot be read", "", service, ".vantorell.kr", "a frame whose address cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim::SimPersistentState kept;
        kept.keychain = {{"loginToken", "kept"}};
        Bridge app(std::move(kept), c.cookieDomain);
        // Set after launch, since the launched app already shows a page; nullopt takes that page
        // away again.
        app.web->setCurrentURL(c.page ? platform::URL::fromWebURLString(*c.page) : std::nullopt);

        // The three posts cover a keychain write, a keychain read with a script, and an opened
        // URL, so a check missing from one of these paths shows up.
        app.post("saveLoginInfo", Json{{"loginToken", "from-page"}}, c.frame);
        app.post("getLoginInfo", "", c.frame);
        app.post("call", "010", c.frame);
        app.device.mainQueue().runUntilIdle();

        if (c.refusedFrom) {
            const std::string from = std::string(" from ") + c.refusedFrom;
            EXPECT_EQ(app.lines(), (Lines{"refused message saveLoginInfo" + from, "refused message getLoginInfo" + from,
                                          "refused message call" + from}));
            EXPECT_TRUE(app.writes().empty());
            // A refused getLoginInfo must not even read the keychain; withholding the answer alone
            // would not pass.
            EXPECT_TRUE(app.reads().empty());
            EXPECT_TRUE(app.scripts().empty());
            EXPECT_TRUE(app.opened().empty());
        } else {
            EXPECT_EQ(app.lines().at(0), " call message saveLoginInfo");
            EXPECT_EQ(app.device.keychain().values().at("loginToken"), "from-page");
            // The save came first, so the answer carries the new token and not the seeded "kept".
            EXPECT_EQ(app.scripts(), std::vector<std::string>{"onReceivedLoginInfo('from-page','','ios')"});
            EXPECT_EQ(app.opened(), std::vector<std::string>{"tel:010"});
        }
    }
}

// Where the engine names the posting frame, a message without one is not the
// main frame's by default: it is refused, and only the frame the engine named
// is taken.
TEST(BridgeSender, ARuntimeThatNamesFramesIsTrustedOnlyWithTheFrameNamed) {
    Bridge app;
    // Has to come before the posts: in the table above the same kind of post, without a frame, is
    // served from a service page as long as this is off.
    app.web->simUserContentController().setIdentifiesPostingFrames(true);

    app.post("saveLoginInfo", "from-nowhere");
    EXPECT_EQ(app.lines(), Lines{"refused message saveLoginInfo from an unknown frame"});
    EXPECT_TRUE(app.writes().empty());

    // The page's own post carries its main frame.
    ASSERT_EQ(app.web->postScriptMessage("saveLoginInfo", "from-page"), 1u);
    // The same message name is now accepted, and the single write shows that the refused post left
    // nothing behind.
    EXPECT_EQ(app.writes(), (app_test::Writes{{"loginToken", "from-page"}}));
}

}  // namespace
