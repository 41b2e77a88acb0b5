#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/error.h"
#include "platform/url_request.h"
#include "platform/view.h"

namespace platform {

class NavigationDelegate;
class UIDelegate;
class ScriptMessageHandler;
class ScrollViewDelegate;

enum class UserScriptInjectionTime { atDocumentStart = 0, atDocumentEnd = 1 };

struct UserScript {
    std::string source;
    UserScriptInjectionTime injectionTime = UserScriptInjectionTime::atDocumentEnd;
    bool forMainFrameOnly = true;
};

class UserContentController {
public:
    virtual ~UserContentController() = default;
    virtual void addUserScript(const UserScript& script) = 0;
    // The controller keeps the handler alive for as long as the registration stands.
    virtual void addScriptMessageHandler(std::shared_ptr<ScriptMessageHandler> handler, const std::string& name) = 0;
    // Whether every message this controller delivers carries the frame that
    // posted it. Where it does, a message without one is refused.
    virtual bool identifiesPostingFrames() const = 0;
};

struct Preferences {
    bool javaScriptEnabled = true;
    bool javaScriptCanOpenWindowsAutomatically = false;
};

enum class ContentMode { recommended = 0, mobile = 1, desktop = 2 };

struct WebpagePreferences {
    ContentMode preferredContentMode = ContentMode::recommended;
};

class WebViewConfiguration {
public:
    virtual ~WebViewConfiguration() = default;
    virtual UserContentController& userContentController() = 0;
    virtual void setPreferences(const Preferences& preferences) = 0;
    virtual WebpagePreferences& defaultWebpagePreferences() = 0;
};

class GestureRecognizer {
public:
    virtual ~GestureRecognizer() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

class ScrollView {
public:
    virtual ~ScrollView() = default;
    virtual void setBounces(bool bounces) = 0;
    virtual void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) = 0;
    // Absent when the view has no pinch gesture.
    virtual GestureRecognizer* pinchGestureRecognizer() = 0;
};

// What a script evaluation yields: absent (undefined, or no result), or a JSON value.
using ScriptResult = std::optional<nlohmann::json>;
using JavaScriptCompletion = std::function<void(const ScriptResult&, const std::optional<Error>&)>;

class WebView : public View {
public:
    virtual WebViewConfiguration& configuration() = 0;
    virtual void loadRequest(const URLRequest& request) = 0;
    // Runs later in the current page; the completion, when given, runs once on
    // the main queue.
    virtual void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) = 0;
    virtual void setCustomUserAgent(const std::string& userAgent) = 0;
    virtual void reload() = 0;
    // The URL of the page the view has committed: the document on screen, in
    // which scripts run. A load that has started but not committed yet does
    // not change it, nor does one that fails before committing; a
    // same-document change (pushState, a fragment) may. Absent before the
    // first commit.
    virtual std::optional<URL> url() const = 0;
    // Delegates are held weakly, as the engine holds them.
    virtual void setNavigationDelegate(std::weak_ptr<NavigationDelegate> delegate) = 0;
    virtual void setUIDelegate(std::weak_ptr<UIDelegate> delegate) = 0;
    virtual void setAllowsBackForwardNavigationGestures(bool allows) = 0;
    virtual ScrollView& scrollView() = 0;
    virtual void setScalesLargeContentImage(bool scales) = 0;
};

}  // namespace platform
