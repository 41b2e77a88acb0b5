#pragma once

#include <webkit/webkit.h>

#include "linux/base/gobject_ptr.h"
#include "linux/engine/webkit_web_view_configuration_adapter.h"
#include "platform/web_view.h"

namespace linuxrt {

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
