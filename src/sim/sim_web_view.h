#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/main_queue.h"
#include "platform/navigation_delegate.h"
#include "platform/ui_delegate.h"
#include "platform/web_view.h"
#include "sim/sim_decision.h"
#include "sim/sim_journal.h"
#include "sim/sim_scroll_view.h"
#include "sim/sim_view.h"
#include "sim/sim_web_view_configuration.h"

namespace sim {

struct SimEvaluatedScript {
    std::string source;
    bool hasCompletion = false;
    bool resolved = false;
};

// A web view that runs no page: it records what the system asks of it, and a
// test plays the engine's part (script results, messages, delegate callbacks).
// Every completion the engine would deliver later goes through the main queue.
class SimWebView final : public SimViewOf<platform::WebView> {
public:
    explicit SimWebView(platform::MainQueue& mainQueue);
    // A view sharing an existing configuration (a new window's, from its opener).
    SimWebView(platform::MainQueue& mainQueue, std::shared_ptr<SimWebViewConfiguration> configuration);

    // What the system calls.
    platform::WebViewConfiguration& configuration() override { return *configuration_; }
    void loadRequest(const platform::URLRequest& request) override;
    void evaluateJavaScript(const std::string& script, platform::JavaScriptCompletion completion) override;
    void setCustomUserAgent(const std::string& userAgent) override;
    void reload() override;
    std::optional<platform::URL> url() const override { return currentURL_; }
    // The committed page, as a test sets it.
    void setCurrentURL(std::optional<platform::URL> url) { currentURL_ = std::move(url); }
    // The load asked for last (loadRequest), until it commits or fails.
    const std::optional<platform::URL>& pendingURL() const { return pendingURL_; }
    void setNavigationDelegate(std::weak_ptr<platform::NavigationDelegate> delegate) override;
    void setUIDelegate(std::weak_ptr<platform::UIDelegate> delegate) override;
    void setAllowsBackForwardNavigationGestures(bool allows) override;
    platform::ScrollView& scrollView() override { return scrollView_; }
    void setScalesLargeContentImage(bool scales) override;

    // What it recorded.
    const SimJournal& journal() const { return *journal_; }
    const std::vector<platform::URLRequest>& loadedRequests() const { return loadedRequests_; }
    const std::vector<SimEvaluatedScript>& evaluatedScripts() const { return scripts_; }
    // The first not yet resolved evaluation of exactly this text.
    std::optional<std::size_t> findPendingScript(std::string_view source) const;
    const std::optional<std::string>& customUserAgent() const { return customUserAgent_; }
    int reloadCount() const { return reloadCount_; }
    std::optional<bool> allowsBackForwardNavigationGestures() const { return allowsBackForwardGestures_; }
    std::optional<bool> scalesLargeContentImage() const { return scalesLargeContentImage_; }
    std::shared_ptr<platform::NavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    std::shared_ptr<platform::UIDelegate> uiDelegate() const { return uiDelegate_.lock(); }
    SimWebViewConfiguration& simConfiguration() { return *configuration_; }
    SimUserContentController& simUserContentController() { return configuration_->simUserContentController(); }
    SimScrollView& simScrollView() { return scrollView_; }

    // The engine's part, played by a test. Each throws std::logic_error when the
    // test asks for something the engine could not do.

    // Delivers the result of evaluation `index` to its completion, on the main queue.
    void resolveScript(std::size_t index, const platform::ScriptResult& result = std::nullopt,
                       const std::optional<platform::Error>& error = std::nullopt);
    // The page posts `body` to `name`: every handler registered under the name
    // gets it, at once. Returns how many did (0: the page has no such handler).
    std::size_t postScriptMessage(const std::string& name, const nlohmann::json& body);

    // Navigation delegate callbacks. With no delegate set nothing is called and
    // the decision stays unanswered.
    std::shared_ptr<SimDecision<SimActionAnswer>> decidePolicyForNavigationAction(
        const platform::NavigationAction& action, const platform::WebpagePreferences& preferences = {});
    std::shared_ptr<SimDecision<platform::NavigationResponsePolicy>> decidePolicyForNavigationResponse(
        const platform::NavigationResponse& response);
    void navigationActionDidBecomeDownload(const platform::NavigationAction& action,
                                           const std::shared_ptr<platform::Download>& download);
    void navigationResponseDidBecomeDownload(const platform::NavigationResponse& response,
                                             const std::shared_ptr<platform::Download>& download);
    // The pending load commits: its page becomes the view's url().
    void commitNavigation();
    void finishNavigation();
    void failNavigation(const platform::Error& error);
    // The pending load, if any, ends before committing: url() stays as it was.
    void failProvisionalNavigation(const platform::Error& error);
    void webContentProcessDidTerminate();

    // UI delegate callbacks.
    std::shared_ptr<SimDecision<std::monostate>> runJavaScriptAlertPanel(const std::string& message,
                                                                         const platform::FrameInfo& frame = {});
    std::shared_ptr<SimDecision<bool>> runJavaScriptConfirmPanel(const std::string& message,
                                                                 const platform::FrameInfo& frame = {});
    std::shared_ptr<SimDecision<std::optional<std::string>>> runJavaScriptTextInputPanel(
        const std::string& prompt, const std::optional<std::string>& defaultText,
        const platform::FrameInfo& frame = {});
    // The page opens a window; returns the view the delegate gave, if any.
    std::shared_ptr<platform::WebView> createWebView(const platform::NavigationAction& action,
                                                     const platform::WindowFeatures& features = {});
    // The page closes its window.
    void closeWebView();

private:
    std::shared_ptr<platform::WebView> self();
    platform::Navigation nextNavigation() { return platform::Navigation{++lastNavigationId_}; }

    platform::MainQueue& mainQueue_;
    SimJournalPtr journal_;
    std::shared_ptr<SimWebViewConfiguration> configuration_;
    SimScrollView scrollView_;
    std::vector<platform::URLRequest> loadedRequests_;
    std::vector<SimEvaluatedScript> scripts_;
    std::vector<platform::JavaScriptCompletion> completions_;
    std::optional<std::string> customUserAgent_;
    int reloadCount_ = 0;
    std::optional<platform::URL> currentURL_;
    std::optional<platform::URL> pendingURL_;
    std::optional<bool> allowsBackForwardGestures_;
    std::optional<bool> scalesLargeContentImage_;
    std::weak_ptr<platform::NavigationDelegate> navigationDelegate_;
    std::weak_ptr<platform::UIDelegate> uiDelegate_;
    unsigned long lastNavigationId_ = 0;
};

}  // namespace sim
