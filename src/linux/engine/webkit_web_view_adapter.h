#pragma once

#include <webkit/webkit.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "linux/base/signal_connection.h"
#include "linux/engine/gtk_widget_view.h"
#include "linux/engine/posted_action_downloads.h"
#include "linux/engine/web_view_observers.h"
#include "linux/engine/webkit_committed_page.h"
#include "linux/engine/webkit_image_file_chooser.h"
#include "linux/engine/webkit_load_timeout.h"
#include "linux/engine/webkit_scroll_view.h"
#include "linux/engine/webkit_web_view_configuration_adapter.h"
#include "platform/navigation_delegate.h"
#include "platform/ui_delegate.h"
#include "platform/web_view.h"

namespace linuxrt {

// A WebKitWebView as the system's web view. Engine signals become delegate
// calls here and nothing past this class sees a WebKit type; every decision
// the engine waits for is answered exactly once.
class WebKitWebViewAdapter final : public GtkWidgetViewBase<platform::WebView> {
public:
    // The view is created elsewhere (by the interface file) on the run's
    // network session; the adapter takes a reference of its own. A load
    // observer that puts an error view over the web view needs the view in an
    // overlay.
    static std::shared_ptr<WebKitWebViewAdapter> create(WebKitWebView* view, const WebViewObservers& observers);
    // A new window's view. A WebKitWebView holds no child widgets, so the
    // view sits in an overlay of its own that takes the subviews (the
    // pop-up's "Close" button) over the page.
    static std::shared_ptr<WebKitWebViewAdapter> createInOverlay(WebKitWebView* view,
                                                                 const WebViewObservers& observers);
    ~WebKitWebViewAdapter() override;

    WebKitWebView* webView() const { return view_.get(); }

    platform::WebViewConfiguration& configuration() override { return configuration_; }
    void loadRequest(const platform::URLRequest& request) override;
    void evaluateJavaScript(const std::string& script, platform::JavaScriptCompletion completion) override;
    void setCustomUserAgent(const std::string& userAgent) override;
    void reload() override;
    std::optional<platform::URL> url() const override;
    void setNavigationDelegate(std::weak_ptr<platform::NavigationDelegate> delegate) override {
        navigationDelegate_ = std::move(delegate);
    }
    void setUIDelegate(std::weak_ptr<platform::UIDelegate> delegate) override { uiDelegate_ = std::move(delegate); }
    void setAllowsBackForwardNavigationGestures(bool allows) override;
    platform::ScrollView& scrollView() override { return scrollView_; }
    // A phone accessibility feature with no counterpart in GTK; kept.
    void setScalesLargeContentImage(bool scales) override { scalesLargeContentImage_ = scales; }

private:
    WebKitWebViewAdapter(WebKitWebView* view, GObjectPtr<GtkWidget> widget);
    void connectSignals(const WebViewObservers& observers);
    void retryLoad(const char* uri);
    std::shared_ptr<WebKitWebViewAdapter> self();
    platform::NavigationDelegate& navigationDelegate(std::shared_ptr<platform::NavigationDelegate>& keep);

    void loadChanged(WebKitLoadEvent event);
    bool loadFailed(WebKitLoadEvent event, const char* failingUri, const GError* error);
    bool decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    bool scriptDialog(WebKitScriptDialog* dialog);
    GtkWidget* createRequested(WebKitNavigationAction* action);
    void closeRequested();
    void downloadStarted(WebKitDownload* download);
    bool runFileChooser(WebKitFileChooserRequest* request);

    GObjectPtr<WebKitWebView> view_;
    WebKitWebViewConfigurationAdapter configuration_;
    WebKitScrollView scrollView_;
    // Before the connections below, which may read it.
    WebKitCommittedPage committedPage_;
    WebKitLoadTimeout loadTimeout_;
    std::weak_ptr<platform::NavigationDelegate> navigationDelegate_;
    std::weak_ptr<platform::UIDelegate> uiDelegate_;
    bool scalesLargeContentImage_ = false;
    unsigned long navigationId_ = 0;
    // The current load failed: the FINISHED event that follows is not a finish.
    bool currentLoadFailed_ = false;
    // Decisions this view answered with "download", by URL, until the engine
    // starts the download they asked for.
    std::deque<std::pair<std::string, platform::NavigationResponse>> responseDownloads_;
    std::deque<std::pair<std::string, platform::NavigationAction>> actionDownloads_;
    PostedActionDownloads postedActionDownloads_;
    WebKitImageFileChooser imageFileChooser_;
    // Loads the system asked for (load and reload); a web process end that
    // none follows leaves the view empty.
    unsigned long loadsAsked_ = 0;
    std::unique_ptr<MainFrameLoadObserver> loadObserver_;
    std::vector<SignalConnection> connections_;
};

}  // namespace linuxrt
