/*
 * Turns one WebKitWebView's signals into calls on the navigation and UI delegates, and carries
 * their answers back to the engine. The handlers are connected only after a shared_ptr owns the
 * adapter, because they take references to it through self(). State passes from one signal to a
 * later one: a load's number and failure flag run from its start to its FINISHED event, and a
 * "download" answer given in decidePolicy waits, keyed by URL, until downloadStarted pairs it with
 * the engine's download. Delegates are held weakly, and default instances answer for a delegate
 * that is gone. An optional load observer hears how loads end and can ask for a retry.
 */
#include "linux/engine/webkit_web_view_adapter.h"

#include <memory>

#include "linux/base/callback_guard.h"
#include "linux/engine/engine_url.h"
#include "linux/engine/jsc_value_json.h"
#include "linux/engine/pending_policy_decision.h"
#include "linux/engine/pending_script_dialog.h"
#include "linux/engine/webkit_download_adapter.h"
#include "linux/engine/webkit_new_window_configuration.h"

namespace linuxrt {
namespace {

// Needs a non-null error. It frees nothing: the GError stays with whoever received it.
platform::Error errorFrom(const GError* error) {
    return platform::Error{g_quark_to_string(error->domain), error->code, error->message};
}

// As long as the system gives its own page loads.
constexpr double kRetryTimeout = 60.0;

// Takes the place of the plain cancellation the engine reports when a load is cut off by
// loadTimeout_; loadFailed chooses between the two.
platform::Error timeoutError() {
    return platform::Error{g_quark_to_string(G_IO_ERROR), G_IO_ERROR_TIMED_OUT, "The request timed out."};
}

// What the engine set on a request before its network layer adds cookies.
// The body is not exposed by WebKitGTK and stays absent.
void copyMethodAndHeaders(WebKitURIRequest* request, platform::URLRequest& into) {
    // A null method leaves whatever httpMethod the caller's request already had.
    if (const char* method = webkit_uri_request_get_http_method(request)) into.httpMethod = method;
    // WebKitGTK returns null here for a request that is not HTTP, so such a request ends up with
    // no header fields.
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    if (!headers) return;
    // The iterator yields one name and value pair at a time, so a header that occurs twice becomes
    // two entries, in the engine's order.
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) into.headerFields.emplace_back(name, value);
}

// WebKitGTK names no source frame on an action; an http(s) request says which
// document asked for it in its Referer, unless that page hid it.
std::optional<platform::URL> requesterOf(WebKitURIRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
    // A missing and an empty Referer both mean "requester unknown", which callers must not read as
    // "this page".
    if (!referer || !*referer) return std::nullopt;
    return urlFromEngine(referer);
}

// Keeps a decision answered "download" until the engine starts its download;
// as many as a page plausibly starts before any of them begins.
template <typename Decided>
void rememberDecided(std::deque<std::pair<std::string, Decided>>& decided, std::string url, Decided value) {
    constexpr std::size_t kKept = 16;
    decided.emplace_back(std::move(url), std::move(value));
    // The oldest goes first: with 16 entries held, a 17th makes the size 17 and the front is
    // dropped. If the dropped decision's download still starts, downloadStarted finds no match and
    // reports it as one the page asked for.
    if (decided.size() > kKept) decided.pop_front();
}

// Both cancel and a value outside the enum reach the final return, so an unexpected policy stops
// the load instead of letting it through. Without a default label the compiler can still warn when
// an enumerator is added.
PendingPolicyDecision::Answer answerFor(platform::NavigationActionPolicy policy) {
    switch (policy) {
        case platform::NavigationActionPolicy::allow: return PendingPolicyDecision::Answer::use;
        case platform::NavigationActionPolicy::download: return PendingPolicyDecision::Answer::download;
        case platform::NavigationActionPolicy::cancel: break;
    }
    return PendingPolicyDecision::Answer::ignore;
}

PendingPolicyDecision::Answer answerFor(platform::NavigationResponsePolicy policy) {
    switch (policy) {
        case platform::NavigationResponsePolicy::allow: return PendingPolicyDecision::Answer::use;
        case platform::NavigationResponsePolicy::download: return PendingPolicyDecision::Answer::download;
        case platform::NavigationResponsePolicy::cancel: break;
    }
    return PendingPolicyDecision::Answer::ignore;
}

// Failures that only say the app itself turned the load into something else
// (a URL handed to another application, a response turned into a download).
bool isPolicyInterruption(const GError* error) {
    // g_error_matches compares domain and code together, so an equal code number from another
    // error domain does not count.
    return g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

// Allocated by evaluateJavaScript and passed through the engine as a bare pointer; scriptEvaluated
// takes it over and frees it.
struct ScriptRequest {
    platform::JavaScriptCompletion completion;
};

void scriptEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    // Ownership is taken before anything else, so the request is freed on every way out of the
    // callback.
    std::unique_ptr<ScriptRequest> request(static_cast<ScriptRequest*>(data));
    GErrorOut error;
    auto value = GObjectPtr<JSCValue>::adopt(
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
    guarded("evaluateJavaScript completion", [&] {
        // On failure the completion gets no result and an error; otherwise it gets the JSON
        // conversion's result and no error.
        if (error) {
            request->completion(std::nullopt, errorFrom(error.get()));
        } else {
            request->completion(jsonFromJSCValue(value.get()), std::nullopt);
        }
    });
}

// The engine's own answers, for when a delegate is gone.
platform::NavigationDelegate& defaultNavigationDelegate() {
    // One instance serves every view and lives until the process exits, so the reference handed
    // out does not dangle.
    static platform::NavigationDelegate defaults;
    return defaults;
}
platform::UIDelegate& defaultUIDelegate() {
    static platform::UIDelegate defaults;
    return defaults;
}

}  // namespace

// The plain form: the widget placed in the view hierarchy is the web view itself. The constructor
// is private, which rules out std::make_shared. Signals are connected as a second step because
// shared_from_this works only once a shared_ptr holds the object.
std::shared_ptr<WebKitWebViewAdapter> WebKitWebViewAdapter::create(WebKitWebView* view,
                                                                   const WebViewObservers& observers) {
    std::shared_ptr<WebKitWebViewAdapter> adapter(
        new WebKitWebViewAdapter(view, GObjectPtr<GtkWidget>::retain(GTK_WIDGET(view))));
    adapter->connectSignals(observers);
    return adapter;
}

std::shared_ptr<WebKitWebViewAdapter> WebKitWebViewAdapter::createInOverlay(WebKitWebView* view,
                                                                            const WebViewObservers& observers) {
    // A new GTK widget starts with a floating reference; sinking it makes this pointer a real
    // owner before the overlay is moved into the adapter.
    auto overlay = GObjectPtr<GtkWidget>::sink(gtk_overlay_new());
    // From here the adapter's outer widget is the overlay while view_ remains the web view inside
    // it. Code that needs the engine must use webView(), not the outer widget.
    gtk_overlay_set_child(GTK_OVERLAY(overlay.get()), GTK_WIDGET(view));
    std::shared_ptr<WebKitWebViewAdapter> adapter(new WebKitWebViewAdapter(view, std::move(overlay)));
    adapter->connectSignals(observers);
    return adapter;
}

// `widget` is what the hierarchy shows, either the view or the overlay around it; view_ holds a
// reference of its own in both cases. The scroll view's callback calls self(), so it must not run
// before construction is over and a shared_ptr owns the adapter.
WebKitWebViewAdapter::WebKitWebViewAdapter(WebKitWebView* view, GObjectPtr<GtkWidget> widget)
    : GtkWidgetViewBase(std::move(widget)),
      view_(GObjectPtr<WebKitWebView>::retain(view)),
      configuration_(view),
      // The scroll view belongs to this adapter: it cannot outlive it.
      scrollView_(GTK_WIDGET(view), [this] { return std::static_pointer_cast<platform::View>(self()); }),
      committedPage_(view),
      loadTimeout_(view) {}

WebKitWebViewAdapter::~WebKitWebViewAdapter() = default;

std::shared_ptr<WebKitWebViewAdapter> WebKitWebViewAdapter::self() {
    // The downcast needs no check, since this object is the final class itself. It must not be
    // called from the constructor or destructor, where no shared_ptr owns the object.
    return std::static_pointer_cast<WebKitWebViewAdapter>(shared_from_this());
}

// The returned reference is valid only while the caller's `keep` lives: it holds the strong
// reference that stops the delegate from being destroyed in the middle of a call. Declare `keep`
// in a scope that outlasts every use of the result.
platform::NavigationDelegate& WebKitWebViewAdapter::navigationDelegate(
    std::shared_ptr<platform::NavigationDelegate>& keep) {
    keep = navigationDelegate_.lock();
    return keep ? *keep : defaultNavigationDelegate();
}

void WebKitWebViewAdapter::connectSignals(const WebViewObservers& observers) {
    gpointer view = webView();
    // These connections go into the same list as the adapter's own. connections_ is the last
    // member declared and therefore the first destroyed, so committedPage_, which the observers
    // are given, outlives them.
    if (observers.permissions) {
        for (auto& connection : observers.permissions(webView(), committedPage_)) {
            connections_.push_back(std::move(connection));
        }
    }
    connections_.push_back(connectSignal<void(WebKitWebView*, WebKitLoadEvent)>(
        view, "load-changed", [this](WebKitWebView*, WebKitLoadEvent event) { loadChanged(event); }));
    connections_.push_back(connectSignal<gboolean(WebKitWebView*, WebKitLoadEvent, gchar*, GError*)>(
        view, "load-failed", TRUE, [this](WebKitWebView*, WebKitLoadEvent event, gchar* failingUri, GError* error) {
            return loadFailed(event, failingUri, error);
        }));
    connections_.push_back(connectSignal<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
        view, "decide-policy", FALSE,
        [this](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
            return decidePolicy(decision, type);
        }));
    connections_.push_back(connectSignal<gboolean(WebKitWebView*, WebKitScriptDialog*)>(
        view, "script-dialog", FALSE,
        [this](WebKitWebView*, WebKitScriptDialog* dialog) { return scriptDialog(dialog); }));
    connections_.push_back(connectSignal<GtkWidget*(WebKitWebView*, WebKitNavigationAction*)>(
        view, "create", static_cast<GtkWidget*>(nullptr),
        [this](WebKitWebView*, WebKitNavigationAction* action) { return createRequested(action); }));
    connections_.push_back(
        connectSignal<void(WebKitWebView*)>(view, "close", [this](WebKitWebView*) { closeRequested(); }));
    connections_.push_back(connectSignal<gboolean(WebKitWebView*, WebKitFileChooserRequest*)>(
        view, "run-file-chooser", FALSE,
        [this](WebKitWebView*, WebKitFileChooserRequest* request) { return runFileChooser(request); }));
    connections_.push_back(connectSignal<void(WebKitWebView*, WebKitWebProcessTerminationReason)>(
        view, "web-process-terminated", [this](WebKitWebView*, WebKitWebProcessTerminationReason reason) {
            g_warning("the web process ended: %s", reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                                                   : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                                       ? "out of memory"
                                                       : "terminated by the app");
            auto keepAlive = self();
            std::shared_ptr<platform::NavigationDelegate> keep;
            // Taken before the delegate runs, to see whether it answers with a new load. If the
            // count is 3 and the delegate calls reload(), it becomes 4 and the observer is not
            // told; if it is still 3, the view stays empty and the observer hears of it.
            const unsigned long asked = loadsAsked_;
            navigationDelegate(keep).webViewWebContentProcessDidTerminate(keepAlive);
            if (loadsAsked_ == asked && loadObserver_) loadObserver_->webProcessEndedWithoutReload();
        }));
    // Downloads come from the session every view shares; each view takes its own.
    if (WebKitNetworkSession* session = webkit_web_view_get_network_session(webView())) {
        connections_.push_back(connectSignal<void(WebKitNetworkSession*, WebKitDownload*)>(
            session, "download-started",
            [this](WebKitNetworkSession*, WebKitDownload* download) { downloadStarted(download); }));
    }
    // Handlers usually own, through the view hierarchy, the view that holds
    // them: a destroyed web view lets them go, as the engine's own would.
    connections_.push_back(connectSignal<void(GtkWidget*)>(view, "destroy", [this](GtkWidget*) {
        configuration_.userContentController().removeAllScriptMessageHandlers();
    }));
    // The observer belongs to this adapter: it cannot outlive it.
    if (observers.loads) loadObserver_ = observers.loads(webView(), [this](const char* uri) { retryLoad(uri); });
}

// The load observer's way to try again: a null uri reloads the current page, any other is loaded
// afresh. It leaves loadsAsked_ alone, since that counts what the system asked for.
void WebKitWebViewAdapter::retryLoad(const char* uri) {
    // Armed before the load begins, so the limit is in place when the load's first signals arrive.
    loadTimeout_.arm(kRetryTimeout);
    if (uri) {
        webkit_web_view_load_uri(webView(), uri);
    } else {
        webkit_web_view_reload(webView());
    }
}

void WebKitWebViewAdapter::loadRequest(const platform::URLRequest& request) {
    if (!request.url) {
        g_warning("a request without a URL was not loaded");
        return;
    }
    // Counted before the engine is called, and after the URL check, so a refused request does not
    // pass for a reload in the web-process-terminated handler.
    ++loadsAsked_;
    // The protocol's default cache policy is the only one the system asks for,
    // and the engine's default.
    auto uriRequest =
        GObjectPtr<WebKitURIRequest>::adopt(webkit_uri_request_new(request.url->absoluteString().c_str()));
    loadTimeout_.arm(request.timeoutInterval);
    webkit_web_view_load_request(webView(), uriRequest.get());
}

void WebKitWebViewAdapter::evaluateJavaScript(const std::string& script, platform::JavaScriptCompletion completion) {
    if (!completion) {
        // With no callback the engine drops the result along with any script error. The length is
        // passed explicitly, so the text may contain null characters.
        webkit_web_view_evaluate_javascript(webView(), script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The callback holds only the completion: it may come after this adapter is gone.
    webkit_web_view_evaluate_javascript(webView(), script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, scriptEvaluated, new ScriptRequest{std::move(completion)});
}

void WebKitWebViewAdapter::setCustomUserAgent(const std::string& userAgent) {
    // The agent string belongs to the view's WebKitSettings object, so another view using the same
    // object would change too. For an empty string WebKitGTK goes back to its default agent.
    webkit_settings_set_user_agent(webkit_web_view_get_settings(webView()), userAgent.c_str());
}

void WebKitWebViewAdapter::reload() {
    ++loadsAsked_;
    webkit_web_view_reload(webView());
}

// Answers from the committed page, which loadChanged updates at COMMITTED, and not from a load
// that is still under way.
std::optional<platform::URL> WebKitWebViewAdapter::url() const { return committedPage_.url(); }

void WebKitWebViewAdapter::setAllowsBackForwardNavigationGestures(bool allows) {
    webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(webView()), allows);
}

void WebKitWebViewAdapter::loadChanged(WebKitLoadEvent event) {
    // A delegate may let go of the last outside reference to this view during the call; this local
    // one keeps the object alive until the handler returns. The other handlers that call out do
    // the same.
    auto keepAlive = self();
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            // The first load gets number 1. The same number goes out with that load's finish or
            // failure, which lets a delegate tell loads apart.
            ++navigationId_;
            currentLoadFailed_ = false;
            loadTimeout_.loadStarted();
            break;
        case WEBKIT_LOAD_REDIRECTED: break;
        case WEBKIT_LOAD_COMMITTED:
            committedPage_.loadCommitted();
            loadTimeout_.loadCommitted();
            break;
        case WEBKIT_LOAD_FINISHED: {
            loadTimeout_.loadEnded();
            // WebKit ends a failed load with FINISHED too; the failure was its end.
            if (currentLoadFailed_) break;
            // The observer hears of the finish before the delegate does, so a new load begun by
            // the delegate cannot come in ahead of it.
            if (loadObserver_) loadObserver_->loadFinished();
            std::shared_ptr<platform::NavigationDelegate> keep;
            navigationDelegate(keep).didFinishNavigation(keepAlive, platform::Navigation{navigationId_});
            break;
        }
    }
}

bool WebKitWebViewAdapter::loadFailed(WebKitLoadEvent event, const char* failingUri, const GError* error) {
    auto keepAlive = self();
    loadTimeout_.loadEnded();
    // Set before any return below, so that the FINISHED event that follows is silent for every
    // kind of failure, policy interruptions included.
    currentLoadFailed_ = true;
    // Both conditions are needed: a cancellation without an expired timer stays a cancellation,
    // and another error keeps its own text even if the timer ran out. takeTimedOut() stands first
    // so that it is called for every failure.
    const bool timedOut =
        loadTimeout_.takeTimedOut() && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
    if (!timedOut && isPolicyInterruption(error)) return true;
    const platform::Error failure = timedOut ? timeoutError() : errorFrom(error);
    const platform::Navigation navigation{navigationId_};
    std::shared_ptr<platform::NavigationDelegate> keep;
    // This load was let through only to become a download, so its failure is reported as the
    // download's. The return skips the observer, since the page on display has not failed.
    if (auto action = postedActionDownloads_.take(urlFromEngine(failingUri))) {
        PostedActionDownloads::reportFailure(navigationDelegate(keep), keepAlive, *action, failure);
        return true;
    }
    // The event tells how far the load had come: COMMITTED means its page had already replaced the
    // old one, while STARTED and REDIRECTED mean the old page is still there.
    if (event == WEBKIT_LOAD_COMMITTED) {
        navigationDelegate(keep).didFailNavigation(keepAlive, navigation, failure);
    } else {
        navigationDelegate(keep).didFailProvisionalNavigation(keepAlive, navigation, failure);
    }
    // Handled: the system shows no engine error page, the runtime its own error view.
    if (loadObserver_) loadObserver_->loadFailed(failure, failingUri);
    return true;
}

// Returning true tells the engine that an answer will come, perhaps after this handler has
// returned. Each path that returns true must therefore answer the decision or hand it to a
// completion that does.
bool WebKitWebViewAdapter::decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    auto keepAlive = self();
    std::shared_ptr<platform::NavigationDelegate> keep;
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            platform::NavigationAction navigationAction;
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            navigationAction.request.url = urlFromEngine(webkit_uri_request_get_uri(request));
            copyMethodAndHeaders(request, navigationAction.request);
            navigationAction.isUserGesture = webkit_navigation_action_is_user_gesture(action);
            navigationAction.requester = requesterOf(request);
            // WebKitGTK names no target frame and no download attribute on an
            // action: only a new-window action is known not to target the main frame.
            navigationAction.targetIsMainFrame = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
            // Shared because the completion may be copied and called later; it holds the decision
            // for as long as a copy exists.
            auto pending = std::make_shared<PendingPolicyDecision>(decision);
            // Weak, so that a completion the delegate stores does not keep the view alive. If the
            // view is gone the policy is still answered, but nothing is remembered.
            std::weak_ptr<WebKitWebViewAdapter> weakSelf = keepAlive;
            // The returned webpage preferences have no WebKitGTK counterpart (see
            // the configuration); only the policy reaches the engine.
            navigationDelegate(keep).decidePolicyForNavigationAction(
                keepAlive, navigationAction, configuration_.defaultWebpagePreferences(),
                [pending, weakSelf, navigationAction](platform::NavigationActionPolicy policy,
                                                      const platform::WebpagePreferences&) {
                    auto self = weakSelf.lock();
                    if (self && policy == platform::NavigationActionPolicy::download && navigationAction.request.url &&
                        !pending->isAnswered()) {
                        // Such an action is first allowed to load and becomes a download at its
                        // response. For a URL A: expect(A) and the answer "use" here, then take(A)
                        // in the response case, which files it under actionDownloads_ and answers
                        // "download", and finally downloadStarted finds it there.
                        if (PostedActionDownloads::needed(navigationAction)) {
                            self->postedActionDownloads_.expect(navigationAction);
                            pending->answer(PendingPolicyDecision::Answer::use);
                            return;
                        }
                        // Recorded before the answer below, so the entry is there when the engine
                        // starts the download. The isAnswered() check above keeps a repeated call
                        // from leaving an entry that no download will claim.
                        rememberDecided(self->actionDownloads_, navigationAction.request.url->absoluteString(),
                                        navigationAction);
                    }
                    pending->answer(answerFor(policy));
                });
            return true;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // The load of an action already decided "download" (see PostedActionDownloads).
            WebKitURIRequest* loaded = webkit_response_policy_decision_get_request(responseDecision);
            const auto loadedURL = urlFromEngine(loaded ? webkit_uri_request_get_uri(loaded) : nullptr);
            if (auto action = postedActionDownloads_.take(loadedURL)) {
                // The action's URL is known to be set, because expect() is reached only behind the
                // URL check in the action case. The delegate is not asked again: it already chose
                // "download" for this action.
                rememberDecided(actionDownloads_, action->request.url->absoluteString(), *action);
                webkit_policy_decision_download(decision);
                return true;
            }
            WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
            platform::NavigationResponse navigationResponse;
            navigationResponse.url = urlFromEngine(webkit_uri_response_get_uri(response));
            const char* mimeType = webkit_uri_response_get_mime_type(response);
            // A std::string must not be built from a null pointer, so an unknown type becomes an
            // empty one.
            navigationResponse.mimeType = mimeType ? mimeType : "";
            navigationResponse.canShowMIMEType =
                webkit_response_policy_decision_is_mime_type_supported(responseDecision);
            navigationResponse.isForMainFrame =
                webkit_response_policy_decision_is_main_frame_main_resource(responseDecision);
            auto pending = std::make_shared<PendingPolicyDecision>(decision);
            std::weak_ptr<WebKitWebViewAdapter> weakSelf = keepAlive;
            navigationDelegate(keep).decidePolicyForNavigationResponse(
                keepAlive, navigationResponse,
                [pending, weakSelf, navigationResponse](platform::NavigationResponsePolicy policy) {
                    auto self = weakSelf.lock();
                    if (self && policy == platform::NavigationResponsePolicy::download && navigationResponse.url &&
                        !pending->isAnswered()) {
                        // Kept apart from the action decisions so that downloadStarted can tell
                        // which of the two delegate methods to call.
                        rememberDecided(self->responseDownloads_, navigationResponse.url->absoluteString(),
                                        navigationResponse);
                    }
                    pending->answer(answerFor(policy));
                });
            return true;
        }
    }
    return false;
}

bool WebKitWebViewAdapter::scriptDialog(WebKitScriptDialog* dialog) {
    auto keepAlive = self();
    std::shared_ptr<platform::UIDelegate> keep = uiDelegate_.lock();
    platform::UIDelegate& delegate = keep ? *keep : defaultUIDelegate();
    const char* message = webkit_script_dialog_get_message(dialog);
    // The dialog does not say which frame asked; the bridge scripts announced
    // it. Without an announcement it is a frame the app cannot name, which
    // is never taken for the service's.
    using Kind = WebKitUserContentControllerAdapter::DialogKind;
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    const Kind kind = type == WEBKIT_SCRIPT_DIALOG_ALERT     ? Kind::alert
                      : type == WEBKIT_SCRIPT_DIALOG_CONFIRM ? Kind::confirm
                      : type == WEBKIT_SCRIPT_DIALOG_PROMPT  ? Kind::prompt
                                                             : Kind::other;
    // Asked for every dialog, before-unload included, because each call uses up the pending
    // announcements; skipping one could leave an old label for the next dialog. The fallback is a
    // frame that is not the main one and has no URL.
    const platform::FrameInfo frame = configuration_.userContentController()
                                          .dialogFrame(kind, message ? message : "")
                                          .value_or(platform::FrameInfo{false, std::nullopt});
    // Shared with the completions below, so a delegate may answer during the call or keep the
    // completion and answer later.
    auto pending = std::make_shared<PendingScriptDialog>(dialog);
    switch (type) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            delegate.runJavaScriptAlertPanelWithMessage(keepAlive, message ? message : "", frame,
                                                        [pending] { pending->close(); });
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            delegate.runJavaScriptConfirmPanelWithMessage(keepAlive, message ? message : "", frame,
                                                          [pending](bool confirmed) { pending->confirm(confirmed); });
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT: {
            // Null means the page gave no default text and is passed on as absent, which is
            // different from an empty default.
            const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
            delegate.runJavaScriptTextInputPanelWithPrompt(
                keepAlive, message ? message : "", defaultText ? std::optional<std::string>(defaultText) : std::nullopt,
                frame, [pending](std::optional<std::string> text) { pending->answerPrompt(text); });
            break;
        }
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            // The system has no leave-this-page panel: leaving is always allowed.
            pending->confirm(true);
            break;
    }
    // Comes after the switch so that a delegate answering at once has done so by now; what is
    // still open is answered later through `pending`.
    pending->signalHandlerReturning();
    return true;
}

// Returning null refuses the window, and the page's request to open one fails.
GtkWidget* WebKitWebViewAdapter::createRequested(WebKitNavigationAction* action) {
    auto keepAlive = self();
    std::shared_ptr<platform::UIDelegate> keep = uiDelegate_.lock();
    platform::UIDelegate& delegate = keep ? *keep : defaultUIDelegate();
    platform::NavigationAction navigationAction;
    if (WebKitURIRequest* request = webkit_navigation_action_get_request(action)) {
        navigationAction.request.url = urlFromEngine(webkit_uri_request_get_uri(request));
        copyMethodAndHeaders(request, navigationAction.request);
        navigationAction.requester = requesterOf(request);
    }
    navigationAction.isUserGesture = webkit_navigation_action_is_user_gesture(action);
    navigationAction.targetIsMainFrame = false;
    // WebKitGTK requires the new view to be related to the one that opened it, so the
    // configuration is built from this view.
    auto configuration = std::make_shared<WebKitNewWindowConfiguration>(webView());
    const auto created =
        delegate.createWebViewWithConfiguration(keepAlive, configuration, navigationAction, platform::WindowFeatures{});
    if (!created) return nullptr;
    // A view of another class has no WebKitWebView to hand over and gives null here. `created` is
    // itself one reference, so a count of 1 means nobody else holds the view and it would be
    // destroyed on return; 2 or more means someone keeps it.
    auto* adapter = dynamic_cast<WebKitWebViewAdapter*>(created.get());
    // WebKit takes no reference to the view it is handed: whoever asked for it
    // (the view hierarchy, the pop-up slot) must be holding it already.
    if (!adapter || created.use_count() < 2) {
        g_warning("the new window's view was not kept; the window is not opened");
        return nullptr;
    }
    // The engine expects the web view itself, even when the adapter's outer widget is an overlay.
    return GTK_WIDGET(adapter->webView());
}

void WebKitWebViewAdapter::closeRequested() {
    auto keepAlive = self();
    if (auto delegate = uiDelegate_.lock()) delegate->webViewDidClose(keepAlive);
}

bool WebKitWebViewAdapter::runFileChooser(WebKitFileChooserRequest* request) {
    auto keepAlive = self();
    // A false result lets WebKitGTK show its own file chooser.
    return imageFileChooser_.run(request, keepAlive);
}

void WebKitWebViewAdapter::downloadStarted(WebKitDownload* download) {
    // The session reports every view's downloads to each adapter, so those of other views, or of
    // no view, are left alone.
    if (webkit_download_get_web_view(download) != webView()) return;
    auto keepAlive = self();
    auto adapter = WebKitDownloadAdapter::create(download);

    // The request and the response can name different URLs, for instance after a redirect, and a
    // decision may have been filed under either.
    std::vector<std::string> uris;
    if (WebKitURIRequest* request = webkit_download_get_request(download)) {
        if (const char* uri = webkit_uri_request_get_uri(request)) uris.emplace_back(uri);
    }
    if (WebKitURIResponse* response = webkit_download_get_response(download)) {
        if (const char* uri = webkit_uri_response_get_uri(response)) uris.emplace_back(uri);
    }
    // Works on both lists and removes just the entry it returns, oldest decision first. If the
    // same URL was decided twice, the first download takes the first entry and the second download
    // takes the other. The entry is moved out before erase() invalidates it.
    auto take = [&uris](auto& decided) -> std::optional<typename std::decay_t<decltype(decided)>::value_type> {
        for (auto it = decided.begin(); it != decided.end(); ++it) {
            for (const auto& uri : uris) {
                if (it->first != uri) continue;
                auto found = std::move(*it);
                decided.erase(it);
                return found;
            }
        }
        return std::nullopt;
    };

    std::shared_ptr<platform::NavigationDelegate> keep;
    platform::NavigationDelegate& delegate = navigationDelegate(keep);
    // Response decisions are looked up first: when a URL stands in both lists, the answer to its
    // response was the later step.
    if (auto response = take(responseDownloads_)) {
        delegate.navigationResponseDidBecomeDownload(keepAlive, response->second, adapter);
    } else if (auto action = take(actionDownloads_)) {
        delegate.navigationActionDidBecomeDownload(keepAlive, action->second, adapter);
    } else {
        // The engine started it on its own (an <a download> link): a page's
        // request for a download, as an action.
        platform::NavigationAction pageAsked;
        if (!uris.empty()) pageAsked.request.url = urlFromEngine(uris.front().c_str());
        pageAsked.shouldPerformDownload = true;
        delegate.navigationActionDidBecomeDownload(keepAlive, pageAsked, adapter);
    }
    // Checked right after the delegate call, so the delegate must attach its download delegate
    // during that call; one attached later comes too late.
    if (!adapter->hasDelegate()) {
        g_warning("a download nobody takes is cancelled");
        adapter->cancel();
    }
}

}  // namespace linuxrt
