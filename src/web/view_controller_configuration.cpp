/*
 * Prepares the main web view when the controller's view loads, then requests the service's first
 * page. Scripts, message handlers and preferences go into the view's configuration before the load
 * is requested, so that page already runs with them. Work that finishes later, such as the user
 * agent script, the app-state observers and the splash timer, holds the controller weakly and does
 * nothing once it is gone.
 */
#include "web/bridge.h"
#include "web/page_scripts.h"
#include "web/view_controller.h"

namespace {

// The spaces at both ends keep the three parts apart: an engine agent "A" and a USER_AGENT_ of "B"
// give "A Mobile/15E148 B".
constexpr const char* kUserAgentSuffix = " Mobile/15E148 ";

}  // namespace

void ViewController::viewDidLoad() {
    platform::ViewControllerBase::viewDidLoad();

    context_.sharedHTTPCookieStorage.setCookieAcceptPolicy(platform::HTTPCookieAcceptPolicy::always);

    const platform::UserScript viewportScript{page_scripts::kViewport, platform::UserScriptInjectionTime::atDocumentEnd,
                                              true};
    platform::Preferences preferences;
    preferences.javaScriptEnabled = true;
    preferences.javaScriptCanOpenWindowsAutomatically = true;

    auto wv = webview_.lock();
    if (wv) {
        wv->scrollView().setBounces(false);
        wv->configuration().defaultWebpagePreferences().preferredContentMode = platform::ContentMode::mobile;
        wv->configuration().userContentController().addUserScript(viewportScript);
        wv->setAllowsBackForwardNavigationGestures(true);
        // Registers a handler for each entry of the bridge's table, so a new entry needs no change
        // here; didReceiveScriptMessage gets the name back and looks it up with
        // bridge::entryNamed.
        for (const auto& entry : bridge::entries()) {
            wv->configuration().userContentController().addScriptMessageHandler(shared_from_this(),
                                                                                std::string(entry.name));
        }
        wv->configuration().setPreferences(preferences);
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        wv->evaluateJavaScript(page_scripts::kUserAgent,
                               [weakSelf](const platform::ScriptResult& result, const std::optional<platform::Error>&) {
                                   if (auto self = weakSelf.lock()) self->composeUserAgent(result);
                               });
    }

    // The view need not show a service page yet; the kept cookie is then not written, and
    // didFinishNavigation tries again after a load.
    refreshMemberCookie();

    auto& center = context_.notificationCenter;
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    center.addObserver(
        this,
        [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock()) self->onPause();
        },
        platform::kApplicationWillResignActiveNotification, nullptr);
    center.addObserver(
        this,
        [weakSelf](const platform::Notification&) {
            if (auto self = weakSelf.lock()) self->onResume();
        },
        platform::kApplicationWillEnterForegroundNotification, nullptr);

    if (wv) {
        const auto url = platform::URL::fromQueryEncodedString(BASE_URL_);
        if (url) {
            wv->loadRequest(platform::URLRequest{*url, platform::URLRequestCachePolicy::useProtocolCachePolicy, 60.0});
        } else {
            context_.log.write("base URL is not a valid URL: " + BASE_URL_);
        }
    }

    // Captures the log and not the controller, so the line is written even if the controller has
    // gone; the log must outlive the queued task.
    platform::Log& log = context_.log;
    context_.mainQueue.asyncAfter(1.0, [&log] { log.write("token : "); });
    // The splash goes after a fixed two seconds, whether or not the page has finished loading.
    context_.mainQueue.asyncAfter(2.0, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto view = self->splash_.lock()) view->setHidden(true);
    });
}

void ViewController::composeUserAgent(const platform::ScriptResult& result) {
    // Without the engine's own user agent there is nothing to append to; the
    // engine keeps its default rather than a bare suffix.
    if (!result || !result->is_string()) return;
    auto wv = webview_.lock();
    if (!wv) return;
    wv->setCustomUserAgent(result->get<std::string>() + kUserAgentSuffix + USER_AGENT_);
}

void ViewController::onPause() {}

// Coming back to the foreground need not make the view appear again, so the badge reset of
// viewDidAppear is repeated here.
void ViewController::onResume() {
    context_.application.setApplicationIconBadgeNumber(0);
    context_.log.write(std::string("UIApplication.shared.isRegisteredForRemoteNotifications ") +
                       (context_.application.isRegisteredForRemoteNotifications() ? "true" : "false"));
}
