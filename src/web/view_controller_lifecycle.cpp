/*
 * Ties the controller's time on screen and the outcome of navigations to the rest of the app.
 * While the view is on screen, a posted ActionOnForeground notification can carry a link, which
 * openLink checks and loads on the main queue. A finished navigation brings the member cookie and
 * the cookie snapshot up to date; a failed one is only logged.
 */
#include "policy/service_origin.h"
#include "web/view_controller.h"

namespace {
constexpr const char* kActionOnForeground = "ActionOnForeground";
}

void ViewController::viewWillAppear(bool animated) {
    platform::ViewControllerBase::viewWillAppear(animated);
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // Paired with the removal in viewWillDisappear: without it, each new appearance would add one
    // more observer and a single notification would open its link several times.
    context_.notificationCenter.addObserver(
        this,
        [weakSelf](const platform::Notification& notification) {
            if (auto self = weakSelf.lock()) self->ActionOnForeground(notification);
        },
        kActionOnForeground, nullptr);
}

void ViewController::viewDidAppear(bool animated) {
    platform::ViewControllerBase::viewDidAppear(animated);
    context_.application.setApplicationIconBadgeNumber(0);
}

void ViewController::viewWillDisappear(bool animated) {
    platform::ViewControllerBase::viewWillDisappear(animated);
    // Names the notification, so the pause and resume observers that viewDidLoad added for this
    // same object stay registered.
    context_.notificationCenter.removeObserver(this, kActionOnForeground, nullptr);
}

// Runs on whichever thread posted; it touches no field and leaves the load to
// the main queue.
void ViewController::ActionOnForeground(const platform::Notification& notification) {
    context_.log.write(kActionOnForeground);
    // A notification without a map, or whose "url" is missing or not a string, is logged above and
    // otherwise ignored.
    if (!notification.userInfo || !notification.userInfo->is_object()) return;
    const auto url = notification.userInfo->find("url");
    if (url == notification.userInfo->end() || !url->is_string()) return;
    openLink(url->get<std::string>());
}

void ViewController::openLink(const std::string& link) {
    context_.log.write("link : " + link);
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // The task runs after this call has returned, so it takes its own copy of the link and reaches
    // the controller weakly.
    context_.mainQueue.async([weakSelf, link] {
        auto self = weakSelf.lock();
        if (!self) return;
        const auto url = platform::URL::fromQueryEncodedString(link);
        if (!url) {
            self->context_.log.write("link is not a valid URL");
            return;
        }
        // A notification's link is text from outside: only the service's own
        // pages load, never another site, a local file or a script in the page.
        if (!isServiceURL(*url, self->BASE_URL_, self->context_.settings.cookieDomain)) {
            self->context_.log.write("link not opened: " + originDescription(url) + " is not the service");
            return;
        }
        if (auto wv = self->webview_.lock()) {
            wv->loadRequest(platform::URLRequest{*url, platform::URLRequestCachePolicy::useProtocolCachePolicy, 60.0});
        }
    });
}

void ViewController::didFailNavigation(const std::shared_ptr<platform::WebView>& /*webView*/,
                                       const platform::Navigation& /*navigation*/, const platform::Error& error) {
    context_.log.write("webview did fail load with error: " + error.localizedDescription());
}

void ViewController::didFinishNavigation(const std::shared_ptr<platform::WebView>& webView,
                                         const platform::Navigation& /*navigation*/) {
    // Pop-ups report here too: this call works on the main view whichever view finished, while the
    // snapshot is given the view that did.
    refreshMemberCookie();
    cookieSnapshot_.pageFinished(context_, webView, BASE_URL_);
    context_.log.write("webView didFinish");
}
