/*
 * Launches the app on a simulated device and checks what the view controller has set up, then what
 * it does as time passes and notices arrive. Launching configures the web view and starts the
 * first load, but script evaluations stay pending until a test resolves them, and their
 * completions wait for the main queue to run. Timed steps likewise wait for a test to advance the
 * clock. Tests that need other settings or a missing outlet build their own device, since these
 * must be in place before launch().
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launched_app.h"
#include "sim/sim_device.h"

namespace {

using app_test::kBridgeNames;
using sim::SimDevice;
using sim::SimWebView;

// The injected script has to match this text byte for byte; the adjacent literals join without a
// separator, so spaces at the breaks count.
constexpr const char* kViewportScript =
    "var meta = document.createElement('meta');meta.name = 'viewport';meta.content = 'width=device-width, "
    "initial-scale=1.0, maximum-scale=1.0, user-scalable=no';var head = "
    "document.getElementsByTagName('head')[0];head.appendChild(meta);";

// Plays the engine's part by answering the pending evaluation with exactly this source text. The
// completion is queued, not run here, so callers must run the main queue before looking for its
// effect. The fatal check leaves this helper alone; the calling test goes on with the failure
// recorded.
void resolvePending(SimWebView& webView, const std::string& source, const platform::ScriptResult& result,
                    const std::optional<platform::Error>& error = std::nullopt) {
    const auto index = webView.findPendingScript(source);
    ASSERT_TRUE(index.has_value()) << "no pending evaluation of " << source;
    webView.resolveScript(*index, result, error);
}

// The LaunchedApp base has launched the app by the time SetUp() runs. A fatal failure in SetUp()
// keeps the test body from running, so the tests can use controller and web without checking for
// null.
class Configuration : public ::testing::Test, protected app_test::LaunchedApp {
protected:
    void SetUp() override {
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(web, nullptr);
    }
};

TEST_F(Configuration, ViewLoadingConfiguresTheWebViewInOrder) {
    std::vector<std::string> expected{
        "setUIDelegate",
        "setNavigationDelegate",
        "setBounces(false)",
        "addUserScript",
        "setAllowsBackForwardNavigationGestures(true)",
    };
    // One registration is expected per bridge name, in the order of kBridgeNames, between the
    // gesture setting and the preferences.
    for (const auto& name : kBridgeNames) expected.push_back("addScriptMessageHandler(" + name + ")");
    expected.insert(expected.end(), {
                                        "setPreferences",
                                        "evaluateJavaScript(navigator.userAgent)",
                                        "evaluateJavaScript(document.cookie;)",
                                        "loadRequest(https://m.vantorell.kr/)",
                                    });
    // The whole journal is compared, so an extra, missing or reordered call fails. The load comes
    // last: delegates, user script, message handlers and preferences must be in place before the
    // page starts.
    EXPECT_EQ(web->journal(), expected);

    EXPECT_EQ(web->uiDelegate().get(), static_cast<platform::UIDelegate*>(controller.get()));
    EXPECT_EQ(web->navigationDelegate().get(), static_cast<platform::NavigationDelegate*>(controller.get()));
    const auto& registrations = web->simUserContentController().handlerRegistrations();
    ASSERT_EQ(registrations.size(), kBridgeNames.size());
    for (const auto& registration : registrations) {
        EXPECT_EQ(registration.handler.get(), static_cast<platform::ScriptMessageHandler*>(controller.get()));
    }
    EXPECT_EQ(device.httpCookieStorage().policiesSet(),
              std::vector<platform::HTTPCookieAcceptPolicy>{platform::HTTPCookieAcceptPolicy::always});
    EXPECT_EQ(controller->webview(), web);
    EXPECT_EQ(controller->splash(), device.splash());
    // Exactly one observer each: a second registration would make one notice run its handler
    // twice.
    EXPECT_EQ(device.notificationCenter().observerCount(platform::kApplicationWillResignActiveNotification), 1u);
    EXPECT_EQ(device.notificationCenter().observerCount(platform::kApplicationWillEnterForegroundNotification), 1u);
}

TEST_F(Configuration, ViewportScriptPreferencesAndContentMode) {
    const auto& scripts = web->simUserContentController().userScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].source, kViewportScript);
    // The source already equals kViewportScript, so the length guards the expected constant itself
    // against an accidental edit.
    EXPECT_EQ(scripts[0].source.size(), 232u);
    EXPECT_EQ(scripts[0].injectionTime, platform::UserScriptInjectionTime::atDocumentEnd);
    EXPECT_TRUE(scripts[0].forMainFrameOnly);

    const auto& preferences = web->simConfiguration().preferencesSet();
    ASSERT_EQ(preferences.size(), 1u);
    EXPECT_TRUE(preferences[0].javaScriptEnabled);
    EXPECT_TRUE(preferences[0].javaScriptCanOpenWindowsAutomatically);
    EXPECT_EQ(web->configuration().defaultWebpagePreferences().preferredContentMode, platform::ContentMode::mobile);
    // Both settings read back as optionals, so a value that was never set fails here just as a
    // wrong one does.
    EXPECT_EQ(web->simScrollView().bounces(), std::optional<bool>(false));
    EXPECT_EQ(web->allowsBackForwardNavigationGestures(), std::optional<bool>(true));
}

TEST_F(Configuration, BaseURLLoadsWithoutWaitingForTheUserAgent) {
    ASSERT_EQ(web->loadedRequests().size(), 1u);
    const auto& request = web->loadedRequests()[0];
    ASSERT_TRUE(request.url.has_value());
    EXPECT_EQ(request.url->absoluteString(), "https://m.vantorell.kr/");
    EXPECT_EQ(request.timeoutInterval, 60.0);
    EXPECT_EQ(request.cachePolicy, platform::URLRequestCachePolicy::useProtocolCachePolicy);
    EXPECT_FALSE(web->customUserAgent().has_value());

    // The answer takes two stages: resolving it changes nothing yet, and the agent appears once
    // the main queue has run.
    resolvePending(*web, "navigator.userAgent", nlohmann::json("Mozilla/5.0 (iPhone) AppleWebKit/605.1.15"));
    EXPECT_FALSE(web->customUserAgent().has_value()) << "the completion arrives on the main queue";
    device.mainQueue().runUntilIdle();
    EXPECT_EQ(
        web->customUserAgent(),
        std::optional<std::string>("Mozilla/5.0 (iPhone) AppleWebKit/605.1.15 Mobile/15E148 VantorellKR_IOS_APP"));
    // Still one request: setting the agent does not load the page again, so the first request was
    // issued before the custom agent existed.
    EXPECT_EQ(web->loadedRequests().size(), 1u);
}

TEST(ConfigurationBaseURL, CharactersOutsideTheQueryAllowedSetAreEncoded) {
    // The base URL is treated as plain text, not as an address already encoded. A # turns into %23
    // and starts no fragment, and the % of %20 is itself encoded, giving %2520. A configured base
    // URL therefore has to be written unencoded.
    const struct {
        const char* baseURL;
        const char* loaded;
    } cases[] = {
        {"https://service.test/a b/", "https://service.test/a%20b/"},
        {"https://service.test/#top", "https://service.test/%23top"},
        {"https://service.test/%20/", "https://service.test/%2520/"},
        {"https://service.test/한/", "https://service.test/%ED%95%9C/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baseURL);
        SimDevice device;
        device.settings().baseURL = c.baseURL;
        device.launch();
        const auto webView = device.webView();
        ASSERT_EQ(webView->loadedRequests().size(), 1u);
        EXPECT_EQ(webView->loadedRequests()[0].url->absoluteString(), c.loaded);
        // The controller keeps the configured text; the encoding applies to the request alone.
        EXPECT_EQ(device.controller()->BASE_URL(), c.baseURL);
    }
}

TEST(ConfigurationUserAgent, ComposesTheEnginesAgentWithTheSuffix) {
    // The result is the engine's string, a space, Mobile/15E148, a space and the app's name.
    // Nothing is trimmed or checked for repeats: "A/1 " yields two spaces, and an agent already
    // ending in Mobile/15E148 carries it twice. A string result is used even when an error comes
    // with it. Absent, null and non-string results leave the custom agent unset.
    const struct {
        const char* name;
        platform::ScriptResult result;
        std::optional<platform::Error> error;
        std::optional<std::string> composed;
    } cases[] = {
        {"plain", nlohmann::json("A/1"), std::nullopt, "A/1 Mobile/15E148 VantorellKR_IOS_APP"},
        {"trailing space", nlohmann::json("A/1 "), std::nullopt, "A/1  Mobile/15E148 VantorellKR_IOS_APP"},
        {"already mobile", nlohmann::json("A/1 Mobile/15E148"), std::nullopt,
         "A/1 Mobile/15E148 Mobile/15E148 VantorellKR_IOS_APP"},
        {"empty", nlohmann::json(""), std::nullopt, " Mobile/15E148 VantorellKR_IOS_APP"},
        {"error not read", nlohmann::json("A/1"), platform::Error{"WKErrorDomain", 4, "exception"},
         "A/1 Mobile/15E148 VantorellKR_IOS_APP"},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
        {"null", nlohmann::json(nullptr), std::nullopt, std::nullopt},
        {"number", nlohmann::json(42), std::nullopt, std::nullopt},
        {"object", nlohmann::json::object({{"ua", "A/1"}}), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimDevice device;
        device.launch();
        const auto webView = device.webView();
        resolvePending(*webView, "navigator.userAgent", c.result, c.error);
        device.mainQueue().runUntilIdle();
        EXPECT_EQ(webView->customUserAgent(), c.composed);
    }
}

TEST_F(Configuration, TimedStepsRunAtOneAndTwoSecondsWhateverThePageDoes) {
    const auto splash = device.splash();
    ASSERT_NE(splash, nullptr);
    // The load fails before either step is due, which shows that the steps hang on the clock and
    // not on a finished page.
    web->failProvisionalNavigation(platform::Error{"NSURLErrorDomain", -1009, "offline"});

    // Each deadline is approached to within 0.001 s and then reached, so a step that runs early or
    // late fails. The token line is due at 1 s and the splash goes at 2 s.
    device.mainQueue().advance(0.999);
    EXPECT_EQ(device.log().count("token : "), 0u);
    device.mainQueue().advance(0.001);
    EXPECT_EQ(device.log().count("token : "), 1u);

    device.mainQueue().advance(0.999);
    EXPECT_FALSE(splash->isHidden());
    device.mainQueue().advance(0.001);
    EXPECT_TRUE(splash->isHidden());

    // Draining the queue shows that neither step repeats or is undone later.
    app_test::runUntilEmpty(device.mainQueue());
    EXPECT_EQ(device.log().count("token : "), 1u);
    EXPECT_TRUE(splash->isHidden());
}

TEST_F(Configuration, UnusedFieldsKeepTheirInitialValues) {
    // Sends a message through each bridge, finishes the page, posts both lifecycle notices and
    // drains the queue, so a handler that starts writing one of the fields below is noticed.
    for (const auto& name : kBridgeNames) web->postScriptMessage(name, nlohmann::json("x"));
    web->finishNavigation();
    device.notificationCenter().postNotificationName(platform::kApplicationWillResignActiveNotification, nullptr);
    device.notificationCenter().postNotificationName(platform::kApplicationWillEnterForegroundNotification, nullptr);
    app_test::runUntilEmpty(device.mainQueue());

    EXPECT_FALSE(controller->action().has_value());
    EXPECT_TRUE(controller->isInit());
    EXPECT_FALSE(controller->isNewsPage());
    EXPECT_EQ(controller->BASE_URL(), "https://m.vantorell.kr/");
    EXPECT_EQ(controller->USER_AGENT(), "VantorellKR_IOS_APP");
}

TEST_F(Configuration, OnPauseDoesNothing) {
    // A badge other than zero is set before the snapshots, so clearing it would show up as one
    // more entry in badgeNumbersSet(). The snapshots are copies, which later calls cannot alter.
    device.application().setApplicationIconBadgeNumber(4);
    const auto journal = web->journal();
    const auto lines = device.log().lines();
    const auto badges = device.application().badgeNumbersSet();

    device.notificationCenter().postNotificationName(platform::kApplicationWillResignActiveNotification,
                                                     &device.application());
    device.mainQueue().runUntilIdle();

    EXPECT_EQ(web->journal(), journal);
    EXPECT_EQ(device.log().lines(), lines);
    EXPECT_EQ(device.application().badgeNumbersSet(), badges);
    EXPECT_EQ(device.mainQueue().pendingCount(), 2u);  // only the two timed steps
}

TEST_F(Configuration, OnResumeClearsTheBadgeAndReportsRegistration) {
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered);
        // Set again on each pass, because the pass before has cleared it.
        device.application().setApplicationIconBadgeNumber(9);
        device.application().setRegisteredForRemoteNotifications(registered);
        // Remembers where the log stands, so the comparison below sees just the lines this notice
        // wrote and fails on a second one.
        const auto before = device.log().lines().size();

        // Posted by any sender.
        device.notificationCenter().postNotificationName(platform::kApplicationWillEnterForegroundNotification,
                                                         &device.application());

        EXPECT_EQ(device.application().applicationIconBadgeNumber(), 0);
        EXPECT_EQ(device.log().linesFrom(before),
                  std::vector<std::string>{std::string("UIApplication.shared.isRegisteredForRemoteNotifications ") +
                                           (registered ? "true" : "false")});
    }
}

TEST(ConfigurationInterface, MissingOutletsLeaveTheRestRunning) {
    {
        SimDevice device;
        device.interfaceLoader().setIncludesWebView(false);
        ASSERT_TRUE(device.launch());
        // Two seconds cover both timed steps, which must run although there is no web view to
        // configure.
        device.mainQueue().advance(2.0);
        EXPECT_EQ(device.log().count("the main interface has no web view connected as webview"), 1u);
        EXPECT_EQ(device.log().count("token : "), 1u);
        EXPECT_TRUE(device.splash()->isHidden());
    }
    {
        SimDevice device;
        device.interfaceLoader().setIncludesSplash(false);
        ASSERT_TRUE(device.launch());
        // With no splash to hide, the step at 2 s must still pass without harm, and the load and
        // the token line are unaffected.
        device.mainQueue().advance(2.0);
        EXPECT_EQ(device.webView()->loadedRequests().size(), 1u);
        EXPECT_EQ(device.log().count("token : "), 1u);
    }
}

}  // namespace
