/*
 * Lets an app answer a page's alert, confirm and prompt panels, its requests for new windows, and
 * the start of zooming in a scroll view. The panel methods answer through a completion handler and
 * the window request through its return value. Each method has a default body, so an implementer
 * overrides only what it handles.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/frame_info.h"
#include "platform/navigation_delegate.h"
#include "platform/web_view.h"

namespace platform {

struct WindowFeatures {};

// The engine's questions to the app about script panels and windows. Defaults
// answer as if the user dismissed the panel and no window may be opened.
class UIDelegate {
public:
    virtual ~UIDelegate() = default;

    // The default calls the handler before it returns. An override takes over that duty and may
    // keep the handler to call it once the user has answered.
    virtual void runJavaScriptAlertPanelWithMessage(const std::shared_ptr<WebView>&, const std::string&,
                                                    const FrameInfo&, std::function<void()> completionHandler) {
        completionHandler();
    }
    virtual void runJavaScriptConfirmPanelWithMessage(const std::shared_ptr<WebView>&, const std::string&,
                                                      const FrameInfo&, std::function<void(bool)> completionHandler) {
        completionHandler(false);
    }
    virtual void runJavaScriptTextInputPanelWithPrompt(
        const std::shared_ptr<WebView>&, const std::string&, const std::optional<std::string>&, const FrameInfo&,
        std::function<void(std::optional<std::string>)> completionHandler) {
        // No value means the prompt was cancelled, which differs from an empty string, the answer
        // of a user who confirmed without typing.
        completionHandler(std::nullopt);
    }
    virtual std::shared_ptr<WebView> createWebViewWithConfiguration(const std::shared_ptr<WebView>&,
                                                                    const std::shared_ptr<WebViewConfiguration>&,
                                                                    const NavigationAction&, const WindowFeatures&) {
        // Null tells the caller that no new view was made for the request.
        return nullptr;
    }
    virtual void webViewDidClose(const std::shared_ptr<WebView>&) {}
};

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewWillBeginZooming(ScrollView& scrollView, const std::shared_ptr<View>& view) {
        (void)scrollView;
        (void)view;
    }
};

}  // namespace platform
