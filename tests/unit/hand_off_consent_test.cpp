// Which frame's links leave the app, and the member's say in it: a foreign
// frame hands nothing off without the member's click, links outside the app's
// own rules are put to the member once per scheme, and only the service's
// pages have the app fetch a "fileDownload" link with the member's cookies.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launched_app.h"
#include "platform/alert_controller.h"

namespace {

using app_test::LaunchedApp;
using app_test::Lines;
using app_test::Settle;
using platform::NavigationActionPolicy;

constexpr const char* kServicePageElsewhere = "https://www.vantorell.kr/";
constexpr const char* kForeignFrame = "http://ads.example.test/frame?id=7";
constexpr const char* kForeignOrigin = "http://ads.example.test:80";

struct Consent : LaunchedApp {
    Consent()
        : LaunchedApp({.settle = Settle::scripts,
                       .baseURL = "https://m.vantorell.kr/",
                       .cookieDomain = ".vantorell.kr",
                       .appStorePrimaryHost = "apps.store.test",
                       .appStoreSecondaryHost = "itunes.store.test"}) {
        for (const char* scheme : {"mailto", "sms", "https", "tel", "help", "x-vendor"}) {
            device.application().installHandlerForScheme(scheme);
        }
    }

    std::vector<NavigationActionPolicy> decide(const std::string& link, std::optional<std::string> requester,
                                               bool gesture, const std::shared_ptr<platform::WebView>& asking = nullptr,
                                               const char* method = "GET") {
        platform::NavigationAction action;
        action.request.url = app_test::url(link);
        action.request.httpMethod = method;
        if (requester) action.requester = app_test::url(*requester);
        action.isUserGesture = gesture;
        std::vector<NavigationActionPolicy> policies;
        controller->decidePolicyForNavigationAction(
            asking ? asking : std::shared_ptr<platform::WebView>(web), action, {},
            [&](NavigationActionPolicy policy, const platform::WebpagePreferences&) { policies.push_back(policy); });
        return policies;
    }

    std::vector<std::shared_ptr<platform::AlertController>> questions() {
        std::vector<std::shared_ptr<platform::AlertController>> out;
        for (const auto& shown : device.presenter().presentations()) {
            if (auto alert = std::dynamic_pointer_cast<platform::AlertController>(shown.controller)) {
                out.push_back(alert);
            }
        }
        return out;
    }

    // The lines after the navigation policy's own four.
    Lines decisionLines() {
        Lines out;
        for (const auto& line : ownLines()) {
            if (!line.starts_with("url1 ") && !line.starts_with("url2 ") && line != "isNot Download") {
                out.push_back(line);
            }
        }
        return out;
    }
};

enum class Outcome { openedAtOnce, asked, refused };

TEST(HandOffConsent, WhoAskedAndTheMembersGestureDecideWhetherALinkLeavesTheApp) {
    const std::optional<std::string> service = kServicePageElsewhere;
    const std::optional<std::string> foreign = kForeignFrame;
    const std::optional<std::string> unknown = std::nullopt;
    // Links the app routes by rule, and links only some application claims.
    const std::vector<std::string> byRule = {"mailto:a@b.test", "sms:0100", "https://apps.store.test/app/id1"};
    const std::vector<std::string> other = {"tel:0100", "help:gnome-help", "x-vendor://run?x=1"};
    const struct {
        const char* what;
        std::optional<std::string> requester;
        bool gesture;
        const std::vector<std::string>& links;
        Outcome outcome;
    } cases[] = {
        {"service, scripted, by rule", service, false, byRule, Outcome::openedAtOnce},
        {"service, scripted, other", service, false, other, Outcome::openedAtOnce},
        {"service, clicked, by rule", service, true, byRule, Outcome::openedAtOnce},
        {"service, clicked, other", service, true, other, Outcome::openedAtOnce},
        {"foreign, scripted, by rule", foreign, false, byRule, Outcome::refused},
        {"foreign, scripted, other", foreign, false, other, Outcome::refused},
        {"foreign, clicked, by rule", foreign, true, byRule, Outcome::openedAtOnce},
        {"foreign, clicked, other", foreign, true, other, Outcome::asked},
        {"unknown, scripted, by rule", unknown, false, byRule, Outcome::asked},
        {"unknown, scripted, other", unknown, false, other, Outcome::asked},
        {"unknown, clicked, by rule", unknown, true, byRule, Outcome::openedAtOnce},
        {"unknown, clicked, other", unknown, true, other, Outcome::asked},
    };
    for (const auto& c : cases) {
        for (const auto& link : c.links) {
            SCOPED_TRACE(std::string(c.what) + ": " + link);
            Consent app;
            const auto scheme = app_test::url(link).scheme().value_or("");

            EXPECT_EQ(app.decide(link, c.requester, c.gesture), std::vector{NavigationActionPolicy::cancel});

            EXPECT_EQ(app.opened(), c.outcome == Outcome::openedAtOnce ? Lines{link} : Lines{});
            EXPECT_EQ(app.questions().size(), c.outcome == Outcome::asked ? 1u : 0u);
            Lines expected;
            if (c.outcome == Outcome::asked) expected = {"asking the member before handing off " + scheme + ":"};
            if (c.outcome == Outcome::refused) {
                expected = {"not handed off: " + scheme + ": asked by " + kForeignOrigin +
                            " without a click or key press"};
            }
            EXPECT_EQ(app.decisionLines(), expected);
        }
    }
}

TEST(HandOffConsent, TheQuestionIsPutOncePerSchemeNeverStackedAndItsAnswerHoldsForTheRun) {
    Consent app;
    app.device.application().setDefaultApplicationName("help", "Help");
    // A script whose frame the engine does not name.
    app.decide("help:gnome-help", std::nullopt, false);
    ASSERT_EQ(app.questions().size(), 1u);
    const auto question = app.questions().front();
    EXPECT_EQ(question->title(), "Open in Help?");
    ASSERT_TRUE(question->message());
    EXPECT_NE(question->message()->find("help:"), std::string::npos) << *question->message();
    ASSERT_EQ(question->actions().size(), 2u);
    // Cancel first: the default of a toolkit that defaults to its first button.
    EXPECT_EQ(question->actions()[0].title(), "Cancel");
    EXPECT_EQ(question->actions()[0].style(), platform::AlertActionStyle::cancel);
    EXPECT_EQ(question->actions()[1].title(), "Open");
    EXPECT_EQ(app.opened(), Lines{});

    // While it is up, nothing else is asked; a link that needs no question still goes.
    app.mark();
    app.decide("help:other", std::nullopt, true);
    app.decide("tel:0100", std::nullopt, true);
    app.decide("mailto:a@b.test", kServicePageElsewhere, false);
    EXPECT_EQ(app.questions().size(), 1u);
    EXPECT_EQ(app.decisionLines(), (Lines{"not handed off: help: a question is already open",
                                          "not handed off: tel: a question is already open"}));
    EXPECT_EQ(app.opened(), Lines{"mailto:a@b.test"});

    app.mark();
    ASSERT_TRUE(question->tapActionAtIndex(1));
    EXPECT_EQ(app.opened(), (Lines{"mailto:a@b.test", "help:gnome-help"}));
    EXPECT_EQ(app.ownLines(), Lines{"the member said Open to help: links"});

    // Open holds for the scheme, whatever its letter case; a foreign frame
    // still needs the member's click.
    app.mark();
    app.decide("HELP:again", std::nullopt, false);
    app.decide("help:foreign", kForeignFrame, false);
    EXPECT_EQ(app.questions().size(), 1u);
    EXPECT_EQ(app.opened(), (Lines{"mailto:a@b.test", "help:gnome-help", "HELP:again"}));
    EXPECT_EQ(app.decisionLines(),
              Lines{"not handed off: help: asked by http://ads.example.test:80 without a click or key press"});

    // The dropped tel: link was never answered: it is asked about now, in
    // general words when the desktop names no application.
    app.decide("tel:0100", kForeignFrame, true);
    ASSERT_EQ(app.questions().size(), 2u);
    const auto telQuestion = app.questions().back();
    EXPECT_EQ(telQuestion->title(), "Open in another application?");
    app.mark();
    ASSERT_TRUE(telQuestion->tapActionAtIndex(0));
    EXPECT_EQ(app.ownLines(), Lines{"the member said Cancel to tel: links"});
    app.mark();
    app.decide("tel:0200", std::nullopt, true);
    EXPECT_EQ(app.questions().size(), 2u);
    EXPECT_EQ(app.decisionLines(), Lines{"not handed off: tel: the member said Cancel"});
    EXPECT_EQ(app.opened(), (Lines{"mailto:a@b.test", "help:gnome-help", "HELP:again"}));
}

TEST(HandOffConsent, APopupThatAsksClosesOnlyWhenTheMemberSaysOpen) {
    Consent app;
    platform::NavigationAction opening;
    opening.request.url = app_test::url("https://m.vantorell.kr/popup");
    const auto popup = std::dynamic_pointer_cast<sim::SimWebView>(app.web->createWebView(opening));
    ASSERT_TRUE(popup);

    app.decide("tel:0100", std::nullopt, true, popup);
    ASSERT_EQ(app.questions().size(), 1u);
    EXPECT_EQ(app.controller->popupWebView(), popup);
    EXPECT_TRUE(popup->superview());

    ASSERT_TRUE(app.questions().front()->tapActionAtIndex(1));
    EXPECT_FALSE(app.controller->popupWebView());
    EXPECT_FALSE(popup->superview());
    EXPECT_EQ(app.opened(), Lines{"tel:0100"});
}

TEST(HandOffConsent, AFileDownloadLinkNotFromTheServiceIsLeftToTheEngineAndFetchedByNoOneElse) {
    const struct {
        const char* what;
        std::optional<std::string> requester;
        const char* method;
        const char* line;
    } cases[] = {
        {"foreign frame", kForeignFrame, "GET", "fileDownload left to the engine: asked by http://ads.example.test:80"},
        {"foreign form", kForeignFrame, "POST", "fileDownload left to the engine: asked by http://ads.example.test:80"},
        {"unnamed frame", std::nullopt, "GET",
         "fileDownload left to the engine: asked by a frame the engine does not name"},
        {"unnamed form", std::nullopt, "POST",
         "fileDownload left to the engine: asked by a frame the engine does not name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Consent app;
        const auto policies =
            app.decide("https://m.vantorell.kr/dl?x=fileDownload", c.requester, false, nullptr, c.method);
        app.device.mainQueue().runUntilIdle();

        EXPECT_EQ(policies, std::vector{NavigationActionPolicy::allow});
        EXPECT_EQ(app.downloads(), Lines{});
        EXPECT_EQ(app.scripts(), Lines{"document.cookie;"}) << "only the member-cookie refresh";
        EXPECT_EQ(app.decisionLines(), Lines{c.line});
    }
}

}  // namespace
