#include "web/popup_slot.h"

void PopupSlot::hide() const {
    if (popupWebView_) popupWebView_->removeFromSuperview();
}

void PopupSlot::release(const std::shared_ptr<platform::WebView>& webView) {
    if (!holds(webView)) return;
    // Out of the slot before it leaves the screen, so that whatever the
    // removal sets off finds the slot empty.
    const auto closing = std::move(popupWebView_);
    popupWebView_ = nullptr;
    closing->removeFromSuperview();
}
