/*
 * Decides what becomes of navigations and responses in the main view and its pop-ups. For an
 * action, the facts are gathered first, navigation_route::decide picks a route from them, and the
 * switch carries it out: the engine loads or downloads, or the navigation is cancelled while the
 * app fetches the file or offers the link to another app. Hand-offs pass through handOffLink,
 * which goes ahead, refuses or asks the member. Whatever the engine turns into a download ends up
 * with downloads_ as its delegate.
 */
#include <functional>
#include <memory>
#include <string>

#include "platform/ascii.h"
#include "policy/service_origin.h"
#include "web/hand_off.h"
#include "web/hand_off_consent.h"
#include "web/navigation_route.h"
#include "web/page_scripts.h"
#include "web/view_controller.h"

namespace {

constexpr const char* kAppStoreAppPath = "/app/id362057947";

std::string printedOrNil(const std::optional<std::string>& text) { return text ? *text : "nil"; }

// Who asked, as a diagnostic line may name it: the origin at most.
std::string askedBy(const platform::NavigationAction& action) {
    return action.requester ? originDescription(action.requester) : "a frame the engine does not name";
}

}  // namespace

// Steps every action takes, then the route (navigation_route::decide) is
// carried out; every route answers the engine exactly once before returning.
void ViewController::decidePolicyForNavigationAction(const std::shared_ptr<platform::WebView>& webView,
                                                     const platform::NavigationAction& navigationAction,
                                                     const platform::WebpagePreferences& preferences,
                                                     platform::NavigationActionDecisionHandler decisionHandler) {
    using Policy = platform::NavigationActionPolicy;
    using navigation_route::Route;
    platform::Log& log = context_.log;
    // May be empty, so the lines below test it before use.
    const auto& url = navigationAction.request.url;

    log.write("url1 preferences  = " + (url ? url->absoluteString() : std::string("nil")));
    log.write("url2 scheme   = " + printedOrNil(url ? url->scheme() : std::nullopt));
    log.write("url2 host   = " + printedOrNil(url ? url->host() : std::nullopt));
    // Works on the page the main view shows at this moment, not on the address being asked for.
    refreshMemberCookie();

    log.write(navigationAction.shouldPerformDownload ? "isDownload" : "isNot Download");
    // The system is asked only about an action that has an address and is not a download; in the
    // other cases the answer is false without a call.
    const bool systemOpens = !navigationAction.shouldPerformDownload && url && hand_off::canOpenURL(context_, *url);
    // Worked out once and used for both the route and the hand-off, so the two cannot disagree
    // about who asked.
    const auto requester = hand_off::requesterOf(navigationAction.requester, BASE_URL_, context_.settings.cookieDomain);
    const auto decision =
        navigation_route::decide(navigationAction, systemOpens, requester,
                                 {context_.settings.appStorePrimaryHost, context_.settings.appStoreSecondaryHost});
    if (decision.linkedFileLeftToEngine) {
        log.write("fileDownload left to the engine: asked by " + askedBy(navigationAction));
    }

    // Routes the engine carries out answer and return inside the switch. The others break to the
    // shared cancel at the end, so a new route that breaks is cancelled as well, and one that
    // answers here must return or the engine would be answered twice.
    switch (decision.route) {
        case Route::download: decisionHandler(Policy::download, preferences); return;
        case Route::load: decisionHandler(Policy::allow, preferences); return;
        case Route::engineLinkedFile:
            tellPage(PageNews::started, nullptr);
            decisionHandler(Policy::download, preferences);
            return;
        // The app makes the request itself, so the engine's own navigation is cancelled below;
        // otherwise the file would be requested by both.
        case Route::fetchLinkedFile:
            tellPage(PageNews::started, nullptr);
            fetchLinkedFile(navigationAction);
            break;
        // The cancel below does not wait for the member: if a question is put, the link is opened
        // later from the stored hand-off and not by this navigation.
        case Route::handOffAppLink:
        case Route::handOffStoreLink:
        case Route::handOffOtherLink: handOffRoutedLink(webView, navigationAction, requester, decision.route); break;
    }
    decisionHandler(Policy::cancel, preferences);
}

// Fetched once only to learn the server's name for the file; the linked-file
// download fetches it again under that name.
void ViewController::fetchLinkedFile(const platform::NavigationAction& navigationAction) {
    // The response comes after this method has returned, so the action is captured by value and
    // the controller weakly; if the controller has gone by then, the response is dropped. Progress
    // of this first fetch is ignored.
    context_.httpClient.download(
        navigationAction.request, std::nullopt, [](double) {},
        [weakSelf = weak_from_this(), navigationAction](const platform::DownloadResponse& response) {
            if (auto self = weakSelf.lock()) self->downloads_->downloadLinkedFile(response, navigationAction);
        });
}

// Turns the route into the step that opens the link and leaves it to handOffLink whether and when
// that step runs. The steps may wait for the member's answer, so they hold copies of the link; the
// context is held by reference and must outlive them.
void ViewController::handOffRoutedLink(const std::shared_ptr<platform::WebView>& webView,
                                       const platform::NavigationAction& navigationAction,
                                       hand_off::Requester requester, navigation_route::Route route) {
    using navigation_route::Route;
    platform::Context& context = context_;
    // Read without a test: a hand-off route must only be given to an action that has an address.
    const platform::URL& link = *navigationAction.request.url;
    switch (route) {
        case Route::handOffAppLink: {
            const std::string fallback = "itms-apps://" + context_.settings.appStorePrimaryHost + kAppStoreAppPath;
            handOffLink(navigationAction, requester, hand_off::LinkKind::routedByRule, [&context, link, fallback] {
                hand_off::openURL(context, link, {}, [&context, fallback](bool success) {
                    if (success) return;
                    if (const auto storeURL = platform::URL::fromString(fallback)) {
                        hand_off::openURL(context, *storeURL, {}, nullptr);
                    }
                });
            });
            return;
        }
        case Route::handOffStoreLink:
            handOffLink(navigationAction, requester, hand_off::LinkKind::routedByRule,
                        [&context, link] { hand_off::openURL(context, link, {}, nullptr); });
            return;
        case Route::handOffOtherLink:
            // A pop-up that navigates to another app's link closes itself; the
            // main view doing the same leaves an open pop-up alone.
            handOffLink(
                navigationAction, requester, hand_off::LinkKind::other,
                [weakSelf = weak_from_this(), asking = std::weak_ptr<platform::WebView>(webView), &context, link] {
                    const auto self = weakSelf.lock();
                    // Closing the pop-up needs both the controller and the asking view, but the
                    // link below is opened even if either has gone.
                    if (const auto view = asking.lock(); self && view) self->popupSlot_.release(view);
                    hand_off::openURL(context, link, {}, nullptr);
                });
            return;
        default: return;  // the other routes hand nothing off
    }
}

// The service's pages hand links off at once; any other frame only as the
// member lets it (see hand_off::verdict). Refused or waiting for the member,
// the link is not loaded either.
void ViewController::handOffLink(const platform::NavigationAction& navigationAction, hand_off::Requester requester,
                                 hand_off::LinkKind kind, std::function<void()> handOff) {
    const platform::URL& url = *navigationAction.request.url;
    // Three things settle the verdict: who asked, whether a user gesture was behind it, and
    // whether the link was routed by a rule or is of another kind.
    switch (hand_off::verdict(requester, navigationAction.isUserGesture, kind)) {
        case hand_off::Verdict::handOff: handOff(); return;
        // The line gives the link's scheme and the asker's origin, never the whole link; a link
        // without a scheme leaves that place blank.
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
            // The hand-off now belongs to the question and has not run yet; the caller goes on to
            // cancel the navigation.
            return;
    }
}

void ViewController::decidePolicyForNavigationResponse(const std::shared_ptr<platform::WebView>& /*webView*/,
                                                       const platform::NavigationResponse& navigationResponse,
                                                       platform::NavigationResponseDecisionHandler decisionHandler) {
    // Content the view cannot display becomes a download, which then arrives at
    // navigationResponseDidBecomeDownload.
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
    // The action comes back without the route chosen for it, so who asked is worked out again from
    // the same inputs as in decidePolicyForNavigationAction.
    const auto requester = hand_off::requesterOf(navigationAction.requester, BASE_URL_, context_.settings.cookieDomain);
    if (navigation_route::engineSendsLinkedFile(navigationAction, requester)) {
        // Done before the delegate is set, so downloads_ already knows this is a linked file when
        // the download first calls it.
        downloads_->addLinkedEngineDownload(download);
    }
    download->setDelegate(downloads_);
}

void ViewController::navigationResponseDidBecomeDownload(const std::shared_ptr<platform::WebView>& /*webView*/,
                                                         const platform::NavigationResponse& /*navigationResponse*/,
                                                         const std::shared_ptr<platform::Download>& download) {
    // Downloads that begin from a response are not marked as linked files; they only get their
    // delegate.
    if (download) download->setDelegate(downloads_);
}
