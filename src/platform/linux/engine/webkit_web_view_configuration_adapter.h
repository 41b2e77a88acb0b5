#pragma once

#include <webkit/webkit.h>

#include "platform/web_view.h"
#include "platform/linux/base/gobject_ptr.h"
#include "platform/linux/engine/webkit_user_content_controller.h"

namespace linuxrt {

// A web view's configuration: its user content manager and its settings.
class WebKitWebViewConfigurationAdapter final : public platform::WebViewConfiguration {
public:
    explicit WebKitWebViewConfigurationAdapter(WebKitWebView* view);

    WebKitUserContentControllerAdapter& userContentController() override { return userContentController_; }
    void setPreferences(const platform::Preferences& preferences) override;
    // WebKitGTK has no content-mode setting: the page lays itself out for the
    // window's width, and the user agent tells the site it is a phone. The
    // preference is kept for whoever reads it back.
    platform::WebpagePreferences& defaultWebpagePreferences() override { return webpagePreferences_; }

private:
    GObjectPtr<WebKitSettings> settings_;
    WebKitUserContentControllerAdapter userContentController_;
    platform::WebpagePreferences webpagePreferences_;
};

// What the engine hands over with a new-window request: the opener's settings
// and user content (so the bridge and the user agent reach the pop-up's pages
// too), and the opener itself, to which WebKit needs the new view related.
class WebKitNewWindowConfiguration final : public platform::WebViewConfiguration {
public:
    explicit WebKitNewWindowConfiguration(WebKitWebView* opener)
        : opener_(GObjectPtr<WebKitWebView>::retain(opener)), openerConfiguration_(opener) {}

    WebKitWebView* opener() const { return opener_.get(); }

    WebKitUserContentControllerAdapter& userContentController() override {
        return openerConfiguration_.userContentController();
    }
    void setPreferences(const platform::Preferences& preferences) override {
        openerConfiguration_.setPreferences(preferences);
    }
    platform::WebpagePreferences& defaultWebpagePreferences() override {
        return openerConfiguration_.defaultWebpagePreferences();
    }

private:
    GObjectPtr<WebKitWebView> opener_;
    WebKitWebViewConfigurationAdapter openerConfiguration_;
};

}  // namespace linuxrt
