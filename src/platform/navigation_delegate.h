#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/url_request.h"
#include "platform/web_view.h"

namespace platform {

class Download;

enum class NavigationActionPolicy { cancel = 0, allow = 1, download = 2 };
enum class NavigationResponsePolicy { cancel = 0, allow = 1, download = 2 };

struct NavigationAction {
    URLRequest request;
    // The page asked for a download (an <a download> link, for example).
    bool shouldPerformDownload = false;
    bool targetIsMainFrame = true;
    // The member's click or key press is behind the navigation.
    bool isUserGesture = false;
    // The address of the document that asked for the navigation, where the
    // engine names it (a frame's origin, or the page a request says it came
    // from); absent when the engine does not say, or the page hid it.
    std::optional<URL> requester;
};

struct NavigationResponse {
    std::optional<URL> url;
    std::string mimeType;
    bool canShowMIMEType = true;
    bool isForMainFrame = true;
};

// Identifies one page load; the system never looks inside it.
struct Navigation {
    unsigned long id = 0;
};

using NavigationActionDecisionHandler = std::function<void(NavigationActionPolicy, const WebpagePreferences&)>;
using NavigationResponseDecisionHandler = std::function<void(NavigationResponsePolicy)>;

// Every method has the engine's default answer, so a delegate overrides only
// what it handles. The engine waits for each decision handler to be called once.
class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;

    virtual void decidePolicyForNavigationAction(const std::shared_ptr<WebView>& webView,
                                                 const NavigationAction& navigationAction,
                                                 const WebpagePreferences& preferences,
                                                 NavigationActionDecisionHandler decisionHandler) {
        (void)webView;
        (void)navigationAction;
        decisionHandler(NavigationActionPolicy::allow, preferences);
    }
    virtual void decidePolicyForNavigationResponse(const std::shared_ptr<WebView>& webView,
                                                   const NavigationResponse& navigationResponse,
                                                   NavigationResponseDecisionHandler decisionHandler) {
        (void)webView;
        decisionHandler(navigationResponse.canShowMIMEType ? NavigationResponsePolicy::allow
                                                           : NavigationResponsePolicy::cancel);
    }
    virtual void navigationActionDidBecomeDownload(const std::shared_ptr<WebView>&, const NavigationAction&,
                                                   const std::shared_ptr<Download>&) {}
    virtual void navigationResponseDidBecomeDownload(const std::shared_ptr<WebView>&, const NavigationResponse&,
                                                     const std::shared_ptr<Download>&) {}
    virtual void didFinishNavigation(const std::shared_ptr<WebView>&, const Navigation&) {}
    virtual void didFailNavigation(const std::shared_ptr<WebView>&, const Navigation&, const Error&) {}
    virtual void didFailProvisionalNavigation(const std::shared_ptr<WebView>&, const Navigation&, const Error&) {}
    // The process that ran the view's pages ended (crashed, killed, out of
    // memory); the view shows nothing until it is loaded again.
    virtual void webViewWebContentProcessDidTerminate(const std::shared_ptr<WebView>&) {}
};

}  // namespace platform
