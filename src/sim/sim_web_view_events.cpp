/*
 * Turns a test's calls into the delegate callbacks, script messages and script completions that an
 * engine would produce. Navigation events go to the navigation delegate, panels and windows to the
 * UI delegate; with no delegate set, the event reaches nobody. Where the app has to answer, the
 * method returns a decision object that its answer callback also holds, so answers given after the
 * method has returned still show up there. A load waits in pendingURL_ until commitNavigation
 * moves it to currentURL_; finishing or failing a navigation does not commit it.
 */
#include <stdexcept>
#include <utility>

#include "sim/sim_web_view.h"

// The engine's side of the simulated web view: what a test fires at the system.
namespace sim {

// Evaluations are addressed by their position in scripts_, and completions_ is read at the same
// position, so the two lists must stay in step. Each evaluation can be resolved once; a second
// attempt throws.
void SimWebView::resolveScript(std::size_t index, const platform::ScriptResult& result,
                               const std::optional<platform::Error>& error) {
    if (index >= scripts_.size()) throw std::logic_error("resolveScript: no evaluation at that index");
    if (scripts_[index].resolved) throw std::logic_error("resolveScript: evaluation already resolved");
    scripts_[index].resolved = true;
    // The callback is moved out so that the list no longer keeps its captures alive. The slot is
    // then cleared explicitly, because a moved-from callable is not guaranteed to be empty.
    auto completion = std::move(completions_[index]);
    completions_[index] = nullptr;
    if (!completion) return;
    // Result and error are captured by value: the references passed in may be gone by the time the
    // queue runs the task.
    mainQueue_.async([completion = std::move(completion), result, error] { completion(result, error); });
}

// Returns how many handlers got the message: 0 when the name has none, 2 when it was registered
// twice with a handler each time. The copied list holds the handlers strongly, so one that is
// removed during delivery stays alive and still gets this message.
std::size_t SimWebView::postScriptMessage(const std::string& name, const nlohmann::json& body) {
    // Copied: a handler may register or remove handlers while it runs.
    const auto registrations = simUserContentController().handlerRegistrations();
    // Posted by the page's main frame; named as such where the engine names frames.
    platform::ScriptMessage message{name, body, std::nullopt};
    if (simUserContentController().identifiesPostingFrames()) message.frameInfo = platform::FrameInfo{true, url()};
    std::size_t delivered = 0;
    for (const auto& registration : registrations) {
        if (registration.name != name || !registration.handler) continue;
        registration.handler->didReceiveScriptMessage(simUserContentController(), message);
        ++delivered;
    }
    return delivered;
}

// The answers list is empty while the delegate has not answered, or when there is none. Each
// answer is appended, so answering twice leaves two entries for a test to see.
std::shared_ptr<SimDecision<SimActionAnswer>> SimWebView::decidePolicyForNavigationAction(
    const platform::NavigationAction& action, const platform::WebpagePreferences& preferences) {
    auto decision = std::make_shared<SimDecision<SimActionAnswer>>();
    if (auto delegate = navigationDelegate()) {
        delegate->decidePolicyForNavigationAction(
            self(), action, preferences,
            [decision](platform::NavigationActionPolicy policy, const platform::WebpagePreferences& answered) {
                decision->answers.push_back({policy, answered});
            });
    }
    return decision;
}

std::shared_ptr<SimDecision<platform::NavigationResponsePolicy>> SimWebView::decidePolicyForNavigationResponse(
    const platform::NavigationResponse& response) {
    auto decision = std::make_shared<SimDecision<platform::NavigationResponsePolicy>>();
    if (auto delegate = navigationDelegate()) {
        delegate->decidePolicyForNavigationResponse(
            self(), response,
            [decision](platform::NavigationResponsePolicy policy) { decision->answers.push_back(policy); });
    }
    return decision;
}

void SimWebView::navigationActionDidBecomeDownload(const platform::NavigationAction& action,
                                                   const std::shared_ptr<platform::Download>& download) {
    if (auto delegate = navigationDelegate()) delegate->navigationActionDidBecomeDownload(self(), action, download);
}

void SimWebView::navigationResponseDidBecomeDownload(const platform::NavigationResponse& response,
                                                     const std::shared_ptr<platform::Download>& download) {
    if (auto delegate = navigationDelegate()) {
        delegate->navigationResponseDidBecomeDownload(self(), response, download);
    }
}

// The exchange leaves no pending URL behind, so a second commit without a new load throws.
void SimWebView::commitNavigation() {
    if (!pendingURL_) throw std::logic_error("commitNavigation: no load is pending");
    currentURL_ = std::exchange(pendingURL_, std::nullopt);
}

// Reports only, leaving both URLs as they are; a test that wants the load to be current by then
// calls commitNavigation first.
void SimWebView::finishNavigation() {
    if (auto delegate = navigationDelegate()) delegate->didFinishNavigation(self(), nextNavigation());
}

void SimWebView::failNavigation(const platform::Error& error) {
    if (auto delegate = navigationDelegate()) delegate->didFailNavigation(self(), nextNavigation(), error);
}

void SimWebView::webContentProcessDidTerminate() {
    if (auto delegate = navigationDelegate()) delegate->webViewWebContentProcessDidTerminate(self());
}

void SimWebView::failProvisionalNavigation(const platform::Error& error) {
    // Dropped before the delegate is told, so a pending URL set from within the callback survives.
    // currentURL_ keeps its value, since the failed load never replaced it.
    pendingURL_.reset();
    if (auto delegate = navigationDelegate()) delegate->didFailProvisionalNavigation(self(), nextNavigation(), error);
}

// An alert has no value to return, so each dismissal adds an empty std::monostate and the length
// of the list tells how often it was answered.
std::shared_ptr<SimDecision<std::monostate>> SimWebView::runJavaScriptAlertPanel(const std::string& message,
                                                                                 const platform::FrameInfo& frame) {
    auto decision = std::make_shared<SimDecision<std::monostate>>();
    if (auto delegate = uiDelegate()) {
        delegate->runJavaScriptAlertPanelWithMessage(self(), message, frame,
                                                     [decision] { decision->answers.emplace_back(); });
    }
    return decision;
}

std::shared_ptr<SimDecision<bool>> SimWebView::runJavaScriptConfirmPanel(const std::string& message,
                                                                         const platform::FrameInfo& frame) {
    auto decision = std::make_shared<SimDecision<bool>>();
    if (auto delegate = uiDelegate()) {
        delegate->runJavaScriptConfirmPanelWithMessage(self(), message, frame,
                                                       [decision](bool ok) { decision->answers.push_back(ok); });
    }
    return decision;
}

// An answer without text is stored as an empty optional, which keeps it apart from no answer at
// all: one entry against an empty list.
std::shared_ptr<SimDecision<std::optional<std::string>>> SimWebView::runJavaScriptTextInputPanel(
    const std::string& prompt, const std::optional<std::string>& defaultText, const platform::FrameInfo& frame) {
    auto decision = std::make_shared<SimDecision<std::optional<std::string>>>();
    if (auto delegate = uiDelegate()) {
        delegate->runJavaScriptTextInputPanelWithPrompt(
            self(), prompt, defaultText, frame,
            [decision](std::optional<std::string> text) { decision->answers.push_back(std::move(text)); });
    }
    return decision;
}

// Returns null when there is no UI delegate, otherwise whatever the delegate returns.
std::shared_ptr<platform::WebView> SimWebView::createWebView(const platform::NavigationAction& action,
                                                             const platform::WindowFeatures& features) {
    auto delegate = uiDelegate();
    if (!delegate) return nullptr;
    return delegate->createWebViewWithConfiguration(self(), configuration_, action, features);
}

void SimWebView::closeWebView() {
    if (auto delegate = uiDelegate()) delegate->webViewDidClose(self());
}

}  // namespace sim
