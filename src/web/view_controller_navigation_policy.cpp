#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "policy/service_origin.h"
#include "web/hand_off.h"
#include "web/hand_off_consent.h"
#include "web/page_scripts.h"
#include "web/view_controller.h"

namespace {

constexpr const char* kFileDownloadWord = "fileDownload";
constexpr std::array<std::string_view, 3> kAppLinkPrefixes = {"mailto:", "sms:", "kakaolink:"};
constexpr const char* kAppStoreAppPath = "/app/id362057947";

std::string printedOrNil(const std::optional<std::string>& text) { return text ? *text : "nil"; }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// An unset host name matches nothing, not every URL.
bool namesHost(std::string_view text, std::string_view host) { return !host.empty() && contains(text, host); }

// A "fileDownload" request the HTTP client cannot repeat: the navigation
// action does not carry its body on every engine, so the engine sends it
// itself, once. Only the linked-file rule decides such an action "download";
// a page's own download request is an ordinary web-view download.
bool engineSendsLinkedFile(const platform::NavigationAction& action, hand_off::Requester requester) {
    return requester == hand_off::Requester::service && !action.shouldPerformDownload && action.request.url &&
           contains(action.request.url->absoluteString(), kFileDownloadWord) && action.request.httpMethod != "GET";
}

// Who asked, as a diagnostic line may name it: the origin at most.
std::string askedBy(const platform::NavigationAction& action) {
    return action.requester ? originDescription(action.requester) : "a frame the engine does not name";
}

}  // namespace

// Steps every action takes, then the first rule that matches decides; every
// route answers the engine exactly once before returning.
void ViewController::decidePolicyForNavigationAction(const std::shared_ptr<platform::WebView>& webView,
                                                     const platform::NavigationAction& navigationAction,
                                                     const platform::WebpagePreferences& preferences,
                                                     platform::NavigationActionDecisionHandler decisionHandler) {
    using Policy = platform::NavigationActionPolicy;
    platform::Log& log = context_.log;
    platform::Context& context = context_;
    const auto& url = navigationAction.request.url;

    log.write("url1 preferences  = " + (url ? url->absoluteString() : std::string("nil")));
    log.write("url2 scheme   = " + printedOrNil(url ? url->scheme() : std::nullopt));
    log.write("url2 host   = " + printedOrNil(url ? url->host() : std::nullopt));
    refreshMemberCookie();

    if (navigationAction.shouldPerformDownload) {
        log.write("isDownload");
        decisionHandler(Policy::download, preferences);
        return;
    }
    log.write("isNot Download");
    if (!url || !hand_off::canOpenURL(context, *url)) {
        decisionHandler(Policy::allow, preferences);
        return;
    }
    const std::string& text = url->absoluteString();
    const auto requester = hand_off::requesterOf(navigationAction.requester, BASE_URL_, context_.settings.cookieDomain);

    // The app fetches a linked file itself, with the member's cookies, only
    // for the service's pages: for any other frame that would be a request
    // the engine refuses to make on its behalf. Those go through the engine
    // like any navigation.
    const bool linksAFile = contains(text, kFileDownloadWord);
    if (linksAFile && requester != hand_off::Requester::service) {
        log.write("fileDownload left to the engine: asked by " + askedBy(navigationAction));
    }
    if (linksAFile && requester == hand_off::Requester::service) {
        if (auto wv = webview_.lock()) wv->evaluateJavaScript(page_scripts::kDownloadStart, nullptr);
        if (engineSendsLinkedFile(navigationAction, requester)) {
            decisionHandler(Policy::download, preferences);
            return;
        }
        // Fetched once only to learn the server's name for the file; the
        // linked-file download fetches it again under that name.
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        context_.httpClient.download(
            navigationAction.request, std::nullopt, [](double) {},
            [weakSelf, navigationAction](const platform::DownloadResponse& response) {
                if (auto self = weakSelf.lock()) self->downloads_->downloadLinkedFile(response, navigationAction);
            });
        decisionHandler(Policy::cancel, preferences);
        return;
    }

    for (const auto prefix : kAppLinkPrefixes) {
        if (!text.starts_with(prefix)) continue;
        const std::string fallback = "itms-apps://" + context_.settings.appStorePrimaryHost + kAppStoreAppPath;
        handOffLink(navigationAction, requester, hand_off::LinkKind::routedByRule, [&context, link = *url, fallback] {
            hand_off::openURL(context, link, {}, [&context, fallback](bool success) {
                if (success) return;
                if (const auto storeURL = platform::URL::fromString(fallback)) {
                    hand_off::openURL(context, *storeURL, {}, nullptr);
                }
            });
        });
        decisionHandler(Policy::cancel, preferences);
        return;
    }

    if (namesHost(text, context_.settings.appStorePrimaryHost) ||
        namesHost(text, context_.settings.appStoreSecondaryHost)) {
        if (!hand_off::canOpenURL(context, *url)) {
            decisionHandler(Policy::allow, preferences);
            return;
        }
        handOffLink(navigationAction, requester, hand_off::LinkKind::routedByRule,
                    [&context, link = *url] { hand_off::openURL(context, link, {}, nullptr); });
        decisionHandler(Policy::cancel, preferences);
        return;
    }

    if (url->scheme() == "http" || url->scheme() == "https") {
        decisionHandler(Policy::allow, preferences);
        return;
    }

    if (!hand_off::canOpenURL(context, *url)) {
        decisionHandler(Policy::allow, preferences);
        return;
    }
    // A pop-up that navigates to another app's link closes itself; the main
    // view doing the same leaves an open pop-up alone.
    handOffLink(
        navigationAction, requester, hand_off::LinkKind::other,
        [weakSelf = weak_from_this(), asking = std::weak_ptr<platform::WebView>(webView), &context, link = *url] {
            const auto self = weakSelf.lock();
            if (const auto view = asking.lock(); self && view) self->popupSlot_.release(view);
            hand_off::openURL(context, link, {}, nullptr);
        });
    decisionHandler(Policy::cancel, preferences);
}

// The service's pages hand links off at once; any other frame only as the
// member lets it (see hand_off::verdict). Refused or waiting for the member,
// the link is not loaded either.
void ViewController::handOffLink(const platform::NavigationAction& navigationAction, hand_off::Requester requester,
                                 hand_off::LinkKind kind, std::function<void()> handOff) {
    const platform::URL& url = *navigationAction.request.url;
    switch (hand_off::verdict(requester, navigationAction.isUserGesture, kind)) {
        case hand_off::Verdict::handOff: handOff(); return;
        case hand_off::Verdict::refuse:
            context_.log.write("not handed off: " + platform::asciiLowercased(url.scheme().value_or("")) +
                               ": asked by " + askedBy(navigationAction) + " without a click or key press");
            return;
        case hand_off::Verdict::ask:
            // Presented before this returns: the controller is there.
            handOffQuestions_.put(
                context_, url,
                [this](std::shared_ptr<platform::PresentableController> question) {
                    presentViewController(std::move(question), true, nullptr);
                },
                std::move(handOff));
            return;
    }
}

void ViewController::decidePolicyForNavigationResponse(const std::shared_ptr<platform::WebView>& /*webView*/,
                                                       const platform::NavigationResponse& navigationResponse,
                                                       platform::NavigationResponseDecisionHandler decisionHandler) {
    if (navigationResponse.canShowMIMEType) {
        decisionHandler(platform::NavigationResponsePolicy::allow);
        context_.log.write("decide NOt DOwnl");
    } else {
        decisionHandler(platform::NavigationResponsePolicy::download);
        context_.log.write("decide is DOwnl");
    }
}

void ViewController::navigationActionDidBecomeDownload(const std::shared_ptr<platform::WebView>& /*webView*/,
                                                       const platform::NavigationAction& navigationAction,
                                                       const std::shared_ptr<platform::Download>& download) {
    if (!download) return;
    const auto requester = hand_off::requesterOf(navigationAction.requester, BASE_URL_, context_.settings.cookieDomain);
    if (engineSendsLinkedFile(navigationAction, requester)) downloads_->addLinkedEngineDownload(download);
    download->setDelegate(weak_from_this());
}

void ViewController::navigationResponseDidBecomeDownload(const std::shared_ptr<platform::WebView>& /*webView*/,
                                                         const platform::NavigationResponse& /*navigationResponse*/,
                                                         const std::shared_ptr<platform::Download>& download) {
    if (download) download->setDelegate(weak_from_this());
}
