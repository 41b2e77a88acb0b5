/*
 * Asks the controller for navigation decisions and checks both the answer and what had already
 * happened when the answer was given. WithPopup launches an app with test store hosts and opens a
 * pop-up; decide() calls the controller and notes, inside the decision handler, how many scripts,
 * opened URLs, downloads and log lines there were. A table of routes covers the order of the
 * rules, and separate tests cover pop-ups, failed opens with their store fallback, addresses that
 * open as files, responses and engine downloads. Results of an open arrive through the main queue,
 * so tests about them drain it after the decision.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launched_app.h"
#include "sim/sim_download.h"

namespace {

using app_test::LaunchedApp;
using app_test::Lines;
using app_test::Settle;
using app_test::sourcesFrom;
using platform::NavigationActionPolicy;
using platform::NavigationResponsePolicy;
using sim::SimWebView;

// Test hosts in place of the built-in ones, so that a match can come only from the settings given
// before launch.
constexpr const char* kPrimaryHost = "apps.store.test";
constexpr const char* kSecondaryHost = "itunes.store.test";
constexpr const char* kReadBack = "document.cookie;";
constexpr const char* kDownloadStart = "onDownloadStart();";

// A launched app with known store hosts and its launch-time work done, and a
// pop-up shown over the main view.
struct WithPopup : LaunchedApp {
    // The pop-up is opened in the member initializer, after the base has launched the app and set
    // `web`. A constructor cannot use the ASSERT macros, so a missing pop-up is recorded as a
    // failure and construction goes on.
    WithPopup()
        : LaunchedApp({.settle = Settle::scripts,
                       .appStorePrimaryHost = kPrimaryHost,
                       .appStoreSecondaryHost = kSecondaryHost}),
          popup(openPopup(*web)) {
        if (!popup) ADD_FAILURE() << "the main view opened no pop-up";
    }
    // Asks the main view to create a web view, as a page opening a window would. The cast gives a
    // null pointer if nothing was created or if it is not a simulated view.
    static std::shared_ptr<SimWebView> openPopup(SimWebView& opener) {
        platform::NavigationAction action;
        action.request.url = platform::URL::fromString("https://m.vantorell.kr/popup");
        return std::dynamic_pointer_cast<SimWebView>(opener.createWebView(action));
    }
    std::shared_ptr<SimWebView> popup;
};

// What the controller had done by the time it decided, and what it decided.
struct Decided {
    // Lists instead of single values, so that a handler called twice, or not at all, shows in the
    // size. Callers check for exactly one entry before reading the first.
    std::vector<NavigationActionPolicy> policies;
    std::vector<platform::ContentMode> preferenceModes;
    std::size_t scriptsAtDecision = 0;
    std::size_t opensAtDecision = 0;
    std::size_t downloadsAtDecision = 0;
    std::size_t logAtDecision = 0;
};

// Runs one decision and returns what was seen at that moment. The handler writes into locals of
// this function, so the controller has to answer before the call returns. Comparing the counts
// with those read later tells whether an effect came before the decision or after it.
Decided decide(WithPopup& app, const std::shared_ptr<platform::WebView>& asking,
               const platform::NavigationAction& action) {
    Decided decided;
    platform::WebpagePreferences preferences;
    // Set explicitly so that the test can tell whether the same preferences come back with the
    // answer.
    preferences.preferredContentMode = platform::ContentMode::mobile;
    app.controller->decidePolicyForNavigationAction(
        asking, action, preferences, [&](NavigationActionPolicy policy, const platform::WebpagePreferences& answered) {
            decided.policies.push_back(policy);
            decided.preferenceModes.push_back(answered.preferredContentMode);
            // Scripts are counted on the main view even when the pop-up is asking, because that is
            // where the cookie read-back and the download notice are evaluated.
            decided.scriptsAtDecision = app.web->evaluatedScripts().size();
            decided.opensAtDecision = app.device.application().openedURLs().size();
            decided.downloadsAtDecision = app.device.httpClient().requests().size();
            decided.logAtDecision = app.device.log().lines().size();
        });
    return decided;
}

// A navigation one of the service's pages asks for.
platform::NavigationAction actionFor(const std::optional<std::string>& text, bool shouldPerformDownload = false,
                                     bool mainFrame = true) {
    platform::NavigationAction action;
    action.requester = app_test::url(app_test::kServicePage);
    if (text) {
        action.request.url = platform::URL::fromString(*text);
        // A text that cannot be parsed would quietly turn the case into a request without a URL,
        // so it is reported here.
        EXPECT_TRUE(action.request.url) << *text;
    }
    action.shouldPerformDownload = shouldPerformDownload;
    action.targetIsMainFrame = mainFrame;
    return action;
}

// One row of the routing table, with defaults for a plain GET in the main frame that has no side
// effects. A row that sets openedWithCompletion needs a URL, because the test compares the opened
// address with it.
struct RouteCase {
    const char* what;
    std::optional<std::string> url;
    std::vector<std::string> installedSchemes;
    NavigationActionPolicy expected;
    // Handed to the operating system, with whether a completion came along.
    std::optional<bool> openedWithCompletion = std::nullopt;
    // The app's own HTTP client fetches the file and the engine's navigation is cancelled. This
    // excludes engineSendsFileDownload, where the page is told too but the engine makes the
    // request.
    bool startsFileDownload = false;
    bool shouldPerformDownload = false;
    bool mainFrame = true;
    const char* method = "GET";
    // Told the page a download started, and left the request to the engine.
    bool engineSendsFileDownload = false;
};

// The rows pin down the order of the rules. The download flag comes first; without it, an address
// no installed app opens is allowed. Then "fileDownload" anywhere in the address wins over mail
// and store links, going to the app's client for GET and to the engine for POST and PUT. Next come
// mail, sms and chat links, opened with a completion; then store hosts anywhere in the address and
// remaining schemes other than http and https, opened without one. What is left is allowed.
const std::vector<RouteCase> kRoutes = {
    {.what = "download flag beats a mail link",
     .url = "mailto:a@b.test",
     .installedSchemes = {"mailto"},
     .expected = NavigationActionPolicy::download,
     .shouldPerformDownload = true},
    {.what = "download flag beats a store page",
     .url = "https://apps.store.test/app/x",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::download,
     .shouldPerformDownload = true},
    {.what = "fileDownload in the query",
     .url = "https://m.site.test/get?fileDownload=1",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::cancel,
     .startsFileDownload = true},
    {.what = "fileDownload beats mail",
     .url = "mailto:a@b.test?subject=fileDownload",
     .installedSchemes = {"mailto"},
     .expected = NavigationActionPolicy::cancel,
     .startsFileDownload = true},
    {.what = "fileDownload beats a store host",
     .url = "https://apps.store.test/fileDownload",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::cancel,
     .startsFileDownload = true},
    {.what = "fileDownload in other letter case is a page",
     .url = "https://m.site.test/FILEDOWNLOAD",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::allow},
    {.what = "mail",
     .url = "mailto:a@b.test",
     .installedSchemes = {"mailto"},
     .expected = NavigationActionPolicy::cancel,
     .openedWithCompletion = true},
    {.what = "sms",
     .url = "sms:0100",
     .installedSchemes = {"sms"},
     .expected = NavigationActionPolicy::cancel,
     .openedWithCompletion = true},
    {.what = "chat link",
     .url = "kakaolink://send?x=1",
     .installedSchemes = {"kakaolink"},
     .expected = NavigationActionPolicy::cancel,
     .openedWithCompletion = true},
    {.what = "capital MAILTO reaches the last rule",
     .url = "MAILTO:a@b.test",
     .installedSchemes = {"mailto"},
     .expected = NavigationActionPolicy::cancel,
     .openedWithCompletion = false},
    {.what = "primary store host",
     .url = "https://apps.store.test/app/id1",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::cancel,
     .openedWithCompletion = false},
    {.what = "secondary store host only in the query",
     .url = "https://m.site.test/?next=itunes.store.test",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::cancel,
     .openedWithCompletion = false},
    {.what = "http page",
     .url = "http://m.site.test/",
     .installedSchemes = {"http"},
     .expected = NavigationActionPolicy::allow},
    {.what = "https page",
     .url = "https://m.site.test/a",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::allow},
    {.what = "tel from the main view",
     .url = "tel:0100",
     .installedSchemes = {"tel"},
     .expected = NavigationActionPolicy::cancel,
     .openedWithCompletion = false},
    {.what = "no app opens it", .url = "tel:0100", .installedSchemes = {}, .expected = NavigationActionPolicy::allow},
    {.what = "no app opens a store page",
     .url = "https://apps.store.test/app/id1",
     .installedSchemes = {},
     .expected = NavigationActionPolicy::allow},
    {.what = "request without URL",
     .url = std::nullopt,
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::allow},
    {.what = "sub-frame fileDownload",
     .url = "https://m.site.test/fileDownload",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::cancel,
     .startsFileDownload = true,
     .mainFrame = false},
    {.what = "sub-frame page",
     .url = "https://m.site.test/frame",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::allow,
     .mainFrame = false},
    {.what = "POST fileDownload is the engine's",
     .url = "https://m.site.test/get?fileDownload=1",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::download,
     .method = "POST",
     .engineSendsFileDownload = true},
    {.what = "PUT fileDownload is the engine's",
     .url = "https://m.site.test/fileDownload",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::download,
     .method = "PUT",
     .engineSendsFileDownload = true},
    {.what = "POST fileDownload in a sub-frame",
     .url = "https://m.site.test/fileDownload",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::download,
     .mainFrame = false,
     .method = "POST",
     .engineSendsFileDownload = true},
    {.what = "POST page",
     .url = "https://m.site.test/board/write",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::allow,
     .method = "POST"},
    {.what = "POST fileDownload no app opens",
     .url = "https://m.site.test/fileDownload",
     .installedSchemes = {},
     .expected = NavigationActionPolicy::allow,
     .method = "POST"},
    {.what = "download flag beats a POST fileDownload",
     .url = "https://m.site.test/fileDownload",
     .installedSchemes = {"https"},
     .expected = NavigationActionPolicy::download,
     .shouldPerformDownload = true,
     .method = "POST"},
};

TEST(NavigationPolicy, RoutingTable) {
    // The body sits in a lambda because a failed ASSERT returns from the enclosing function: this
    // way it ends one route and the remaining ones still run.
    for (const auto& route : kRoutes)
        [&] {
            SCOPED_TRACE(route.what);
            WithPopup app;
            // A scheme left out here counts as one that no app opens, which is what turns the "no
            // app opens" rows into allow.
            for (const auto& scheme : route.installedSchemes) app.device.application().installHandlerForScheme(scheme);
            auto& log = app.device.log();
            // Opening the pop-up may have logged lines or evaluated scripts, so the baselines are
            // taken after it.
            const auto logBefore = log.lines().size();
            const auto scriptsBefore = app.web->evaluatedScripts().size();
            auto action = actionFor(route.url, route.shouldPerformDownload, route.mainFrame);
            action.request.httpMethod = route.method;

            const auto decided = decide(app, app.web, action);

            ASSERT_EQ(decided.policies.size(), 1u);
            EXPECT_EQ(decided.policies[0], route.expected);
            EXPECT_EQ(decided.preferenceModes[0], platform::ContentMode::mobile);

            const auto& url = action.request.url;
            // Four lines for each request, whichever rule decides. Missing parts are written as
            // "nil": a request without a URL gives "nil" for address, scheme and host alike.
            const Lines expectedLog = {
                "url1 preferences  = " + (url ? url->absoluteString() : "nil"),
                "url2 scheme   = " + (url && url->scheme() ? *url->scheme() : "nil"),
                "url2 host   = " + (url && url->host() ? *url->host() : "nil"),
                route.shouldPerformDownload ? "isDownload" : "isNot Download",
            };
            EXPECT_EQ(log.linesFrom(logBefore), expectedLog);
            // Equal counts mean that nothing more was logged after the handler had been called.
            EXPECT_EQ(decided.logAtDecision, log.lines().size());

            // The member-cookie refresh ran before the decision, and its read-back first of all.
            const auto scripts = sourcesFrom(*app.web, scriptsBefore);
            ASSERT_FALSE(scripts.empty());
            EXPECT_EQ(scripts.front(), kReadBack);
            // This fixture keeps no member ID, so the refresh adds the read-back and no set
            // script. The page is told of a download when the app or the engine handles a
            // fileDownload address, but not when the download flag alone decided.
            Lines expectedScripts = {kReadBack};
            if (route.startsFileDownload || route.engineSendsFileDownload) expectedScripts.push_back(kDownloadStart);
            EXPECT_EQ(scripts, expectedScripts);
            // The page has been told of the download before the decision, not after it.
            EXPECT_EQ(decided.scriptsAtDecision, scriptsBefore + scripts.size());

            const auto& requests = app.device.httpClient().requests();
            // The client's requests are counted from launch, so zero also means that the launch
            // itself fetched nothing.
            ASSERT_EQ(requests.size(), route.startsFileDownload ? 1u : 0u);
            EXPECT_EQ(decided.downloadsAtDecision, requests.size());
            if (route.startsFileDownload) {
                ASSERT_TRUE(requests[0].request);
                EXPECT_EQ(requests[0].request->url, url);
                // The request is passed on whole and names no destination.
                EXPECT_FALSE(requests[0].destination);
            }

            const auto& opened = app.device.application().openedURLs();
            // An address is handed to the operating system before the handler is called.
            EXPECT_EQ(decided.opensAtDecision, opened.size());
            if (route.openedWithCompletion) {
                ASSERT_EQ(opened.size(), 1u);
                EXPECT_EQ(opened[0].url, *url);
                EXPECT_TRUE(opened[0].options.empty());
                // Whether a completion came along decides if the app learns of a failed open,
                // which the store fallback depends on.
                EXPECT_EQ(opened[0].hadCompletion, *route.openedWithCompletion);
            } else {
                EXPECT_TRUE(opened.empty());
            }
            // Only a pop-up's own navigation closes it.
            EXPECT_TRUE(app.controller->popupWebView());
            EXPECT_TRUE(app.popup->superview());
        }();
}

TEST(NavigationPolicy, AppLinkFromThePopupClosesItFirstAndFromTheMainViewLeavesItOpen) {
    WithPopup app;
    app.device.application().installHandlerForScheme("tel");
    // The controller's own reference is passed as the asking view, since the decision depends on
    // which view asks.
    const auto asking = app.controller->popupWebView();

    bool closedBeforeDecision = false;
    app.controller->decidePolicyForNavigationAction(
        asking, actionFor("tel:0100"), {}, [&](NavigationActionPolicy policy, const platform::WebpagePreferences&) {
            EXPECT_EQ(policy, NavigationActionPolicy::cancel);
            // Sampled inside the handler, because a check after the call could not tell whether
            // closing came first. The controller must have dropped the pop-up and the view must be
            // off the screen.
            closedBeforeDecision = !app.controller->popupWebView() && !app.popup->superview();
        });
    EXPECT_TRUE(closedBeforeDecision);
    ASSERT_EQ(app.device.application().openedURLs().size(), 1u);
    EXPECT_EQ(app.device.application().openedURLs()[0].url.absoluteString(), "tel:0100");

    // A pop-up's ordinary pages stay in the pop-up.
    WithPopup other;
    other.device.application().installHandlerForScheme("https");
    const auto decided = decide(other, other.controller->popupWebView(), actionFor("https://m.site.test/p"));
    ASSERT_EQ(decided.policies.size(), 1u);
    EXPECT_EQ(decided.policies[0], NavigationActionPolicy::allow);
    EXPECT_TRUE(other.controller->popupWebView());
    EXPECT_TRUE(other.popup->superview());
}

// The open is made during the decision but its outcome comes later through the main queue. So
// there is one opened URL at first, and a second one appears after draining only if the open
// failed.
TEST(NavigationPolicy, FailedAppLinkOpenFallsBackToTheStoreOnlyOnFailure) {
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "open succeeds" : "open fails");
        WithPopup app;
        app.device.application().installHandlerForScheme("sms");
        app.device.application().setOpenURLSucceeds(succeeds);
        const auto decided = decide(app, app.web, actionFor("sms:0100"));
        ASSERT_EQ(decided.policies.size(), 1u);
        EXPECT_EQ(app.device.application().openedURLs().size(), 1u);

        app.device.mainQueue().runUntilIdle();
        const auto& opened = app.device.application().openedURLs();
        if (succeeds) {
            EXPECT_EQ(opened.size(), 1u);
            continue;
        }
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(opened[1].url.absoluteString(), std::string("itms-apps://") + kPrimaryHost + "/app/id362057947");
        EXPECT_TRUE(opened[1].options.empty());
        // The fallback carries no completion, so its own failure, which this setup also causes,
        // cannot start another fallback: the count stays at two.
        EXPECT_FALSE(opened[1].hadCompletion);
    }
}

// Covers two sources of the refusal: smb and sftp are refused though the runtime does not report
// them, while vendor-share is refused because it does. The refusal is an allow for the engine and
// one extra log line, with the scheme in lower case even for "SMB". A store host does not rescue
// such an address, so this rule comes before the store rule.
TEST(NavigationPolicy, AFileLocationIsNeverHandedOffAndIsLeftToTheViewWithOneLine) {
    const struct {
        const char* what;
        const char* url;
        const char* line;
        bool fromPopup;
    } cases[] = {
        {"network share from the main view", "smb://127.0.0.1/share/x.desktop", "not handed off: smb: opens as a file",
         false},
        {"remote folder from the pop-up", "sftp://host/home/x", "not handed off: sftp: opens as a file", true},
        {"capital scheme", "SMB://host/share/x", "not handed off: smb: opens as a file", false},
        {"store host on a share", "smb://apps.store.test/app/id1", "not handed off: smb: opens as a file", false},
        {"scheme the runtime reports", "vendor-share://host/x", "not handed off: vendor-share: opens as a file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WithPopup app;
        auto& application = app.device.application();
        application.setSchemesOpenedAsFiles({"file", "resource", "vendor-share"});
        // Handlers are installed for the schemes under test, so that a refusal cannot be explained
        // by the lack of an app to open them.
        for (const char* scheme : {"smb", "sftp", "vendor-share"}) application.installHandlerForScheme(scheme);
        const std::shared_ptr<platform::WebView> asking =
            c.fromPopup ? app.controller->popupWebView() : std::shared_ptr<platform::WebView>(app.web);
        const auto logBefore = app.device.log().lines().size();

        const auto decided = decide(app, asking, actionFor(c.url));

        ASSERT_EQ(decided.policies.size(), 1u);
        EXPECT_EQ(decided.policies[0], NavigationActionPolicy::allow);
        const auto lines = app.device.log().linesFrom(logBefore);
        // The four routine lines of a decision, plus the one that says why the address was not
        // handed off.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[3], "isNot Download");
        EXPECT_EQ(lines[4], c.line);
        // The system was not even asked whether it can open the address, so the refusal comes
        // before that question.
        EXPECT_EQ(application.canOpenURLQueries(), Lines{});
        app.device.mainQueue().runUntilIdle();
        EXPECT_EQ(application.openedURLs().size(), 0u);
        // A pop-up that tries one stays open.
        EXPECT_TRUE(app.controller->popupWebView());
        EXPECT_TRUE(app.popup->superview());
    }
}

TEST(NavigationPolicy, TheStoreFallbackIsHandedOffThroughTheSameGuard) {
    WithPopup app;
    auto& application = app.device.application();
    application.installHandlerForScheme("sms");
    // With a handler in place, the missing second open can only be due to the scheme being
    // reported as opening files.
    application.installHandlerForScheme("itms-apps");
    application.setOpenURLSucceeds(false);
    // A desktop that would mount the store's links as files.
    application.setSchemesOpenedAsFiles({"itms-apps"});
    decide(app, app.web, actionFor("sms:0100"));
    // Read after the decision, so that what follows is the line from the failed open's completion
    // and not the routine lines about the sms address.
    const auto logBefore = app.device.log().lines().size();
    app.device.mainQueue().runUntilIdle();

    // One open in total: the sms link was tried and failed, and the store link was stopped before
    // it reached the system.
    ASSERT_EQ(application.openedURLs().size(), 1u);
    EXPECT_EQ(application.openedURLs()[0].url.absoluteString(), "sms:0100");
    EXPECT_EQ(app.device.log().linesFrom(logBefore), Lines{"not handed off: itms-apps: opens as a file"});
}

TEST(NavigationPolicy, ResponseShownOrDownloadedIsDecidedOnceThenLogged) {
    WithPopup app;
    for (const bool canShow : {true, false}) {
        SCOPED_TRACE(canShow ? "can show" : "cannot show");
        auto& log = app.device.log();
        const auto before = log.lines().size();
        platform::NavigationResponse response;
        response.canShowMIMEType = canShow;
        std::vector<NavigationResponsePolicy> answers;
        std::size_t logAtDecision = 0;
        app.controller->decidePolicyForNavigationResponse(app.web, response, [&](NavigationResponsePolicy policy) {
            answers.push_back(policy);
            logAtDecision = log.lines().size();
        });
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], canShow ? NavigationResponsePolicy::allow : NavigationResponsePolicy::download);
        // Nothing was logged yet when the answer came; the single line checked next follows the
        // decision. In decidePolicyForNavigationAction the routine lines come before it.
        EXPECT_EQ(logAtDecision, before);
        EXPECT_EQ(log.linesFrom(before), Lines{canShow ? "decide NOt DOwnl" : "decide is DOwnl"});
    }
}

TEST(NavigationPolicy, EveryEngineDownloadReportsToTheScreensDownloads) {
    WithPopup app;
    auto fromAction = std::make_shared<sim::SimDownload>();
    auto fromResponse = std::make_shared<sim::SimDownload>();
    // Both ways a download can begin are tried, from an action and from a response, through the
    // web view, so the test also covers the controller being the view's navigation delegate.
    app.web->navigationActionDidBecomeDownload(actionFor("https://m.site.test/f", true), fromAction);
    app.web->navigationResponseDidBecomeDownload(platform::NavigationResponse{}, fromResponse);
    const std::shared_ptr<platform::DownloadDelegate> asDelegate = app.controller->downloadDelegate();
    // Checked first, because two null delegates would compare equal below and hide a missing one.
    ASSERT_NE(asDelegate, nullptr);
    EXPECT_EQ(fromAction->delegate(), asDelegate);
    EXPECT_EQ(fromResponse->delegate(), asDelegate);
    // Set exactly once, so a delegate that is first set to something else and then corrected would
    // fail too.
    EXPECT_EQ(fromAction->setDelegateCount(), 1);
    EXPECT_EQ(fromResponse->setDelegateCount(), 1);
}

}  // namespace
