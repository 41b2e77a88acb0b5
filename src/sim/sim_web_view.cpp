/*
 * Records what is asked of a web view instead of loading pages or running scripts. Each setter and
 * request first adds a line to the journal, then updates the field a test can read. Loads only
 * become pending and scripts only wait in a list, since their outcomes are supplied separately.
 */
#include "sim/sim_web_view.h"

namespace sim {

// The journal is created first and handed to both the configuration and the scroll view, so all
// three write one sequence. This relies on journal_ being declared before them, as members are
// initialized in declaration order.
SimWebView::SimWebView(platform::MainQueue& mainQueue)
    : mainQueue_(mainQueue),
      journal_(std::make_shared<SimJournal>()),
      configuration_(std::make_shared<SimWebViewConfiguration>(journal_)),
      scrollView_(journal_) {}

// The configuration is taken as it is; only the scroll view joins this view's new journal.
SimWebView::SimWebView(platform::MainQueue& mainQueue, std::shared_ptr<SimWebViewConfiguration> configuration)
    : mainQueue_(mainQueue),
      journal_(std::make_shared<SimJournal>()),
      configuration_(std::move(configuration)),
      scrollView_(journal_) {}

void SimWebView::loadRequest(const platform::URLRequest& request) {
    // A request without a URL is logged as loadRequest() and leaves no pending URL.
    journal_->push_back("loadRequest(" + (request.url ? request.url->absoluteString() : std::string()) + ")");
    loadedRequests_.push_back(request);
    // The page stays until the engine commits the new one.
    pendingURL_ = request.url;
}

void SimWebView::evaluateJavaScript(const std::string& script, platform::JavaScriptCompletion completion) {
    journal_->push_back("evaluateJavaScript(" + script + ")");
    // scripts_ and completions_ grow together, so one index names both the script and its
    // completion. An empty completion is stored too, to keep them in step.
    scripts_.push_back({script, static_cast<bool>(completion), false});
    completions_.push_back(std::move(completion));
}

void SimWebView::setCustomUserAgent(const std::string& userAgent) {
    journal_->push_back("setCustomUserAgent(" + userAgent + ")");
    customUserAgent_ = userAgent;
}

void SimWebView::reload() {
    journal_->push_back("reload");
    ++reloadCount_;
}

void SimWebView::setNavigationDelegate(std::weak_ptr<platform::NavigationDelegate> delegate) {
    journal_->push_back("setNavigationDelegate");
    // Held weakly: the view does not keep its delegate alive, and navigationDelegate() gives null
    // once it is gone.
    navigationDelegate_ = std::move(delegate);
}

void SimWebView::setUIDelegate(std::weak_ptr<platform::UIDelegate> delegate) {
    journal_->push_back("setUIDelegate");
    uiDelegate_ = std::move(delegate);
}

void SimWebView::setAllowsBackForwardNavigationGestures(bool allows) {
    journal_->push_back(allows ? "setAllowsBackForwardNavigationGestures(true)"
                               : "setAllowsBackForwardNavigationGestures(false)");
    allowsBackForwardGestures_ = allows;
}

void SimWebView::setScalesLargeContentImage(bool scales) {
    journal_->push_back(scales ? "setScalesLargeContentImage(true)" : "setScalesLargeContentImage(false)");
    scalesLargeContentImage_ = scales;
}

std::optional<std::size_t> SimWebView::findPendingScript(std::string_view source) const {
    for (std::size_t i = 0; i < scripts_.size(); ++i) {
        // Takes the earliest match, so when the same text was evaluated twice, the second is found
        // only after the first is resolved.
        if (!scripts_[i].resolved && scripts_[i].source == source) return i;
    }
    return std::nullopt;
}

std::shared_ptr<platform::WebView> SimWebView::self() {
    // Shares this object's existing ownership while pointing at its WebView base, so no second
    // reference count arises. The view must already be owned by a shared_ptr, or shared_from_this
    // throws.
    return {shared_from_this(), static_cast<platform::WebView*>(this)};
}

}  // namespace sim
