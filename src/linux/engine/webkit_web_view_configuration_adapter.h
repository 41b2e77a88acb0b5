#pragma once

#include <webkit/webkit.h>

#include "linux/base/gobject_ptr.h"
#include "linux/engine/webkit_user_content_controller_adapter.h"
#include "platform/web_view.h"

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

}  // namespace linuxrt
