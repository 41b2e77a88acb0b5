#pragma once

#include <memory>

#include "platform/log.h"
#include "platform/view_factory.h"

namespace linuxrt {

// Views the system makes in code: buttons are GtkButtons; a new window's web
// view is a WebKitWebView related to its opener, made from the configuration
// the engine's `create` request came with.
class GtkViewFactory final : public platform::ViewFactory {
public:
    explicit GtkViewFactory(platform::Log& log) : log_(log) {}

    std::shared_ptr<platform::Button> makeButton(platform::ButtonType type) override;
    std::shared_ptr<platform::WebView> makeWebView(
        const platform::Rect& frame, const std::shared_ptr<platform::WebViewConfiguration>& configuration) override;

private:
    platform::Log& log_;
};

}  // namespace linuxrt
