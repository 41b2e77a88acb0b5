#pragma once

#include <memory>

#include "platform/web_view.h"

// The one pop-up window the controller keeps. A pop-up is replaced in the
// slot by the next one and leaves it when it closes; its Close button only
// takes it off the screen, so the slot keeps its page until then.
class PopupSlot {
public:
    const std::shared_ptr<platform::WebView>& popupWebView() const { return popupWebView_; }
    bool holds(const std::shared_ptr<platform::WebView>& webView) const {
        return popupWebView_ && webView && popupWebView_.get() == webView.get();
    }

    // A pop-up still on screen stays there beneath the new one, out of the
    // slot; a hidden one is let go here.
    void occupy(std::shared_ptr<platform::WebView> popup) { popupWebView_ = std::move(popup); }
    // Off the screen only.
    void hide() const;
    // Takes `webView` off the screen and out of the slot when the slot holds it.
    void release(const std::shared_ptr<platform::WebView>& webView);

private:
    std::shared_ptr<platform::WebView> popupWebView_;
};
