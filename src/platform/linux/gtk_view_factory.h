#pragma once

#include <memory>

#include "platform/log.h"
#include "platform/view_factory.h"

namespace linuxrt {

// Views the system makes in code: buttons are GtkButtons. A new window's web
// view must be a WebKitWebView related to its opener, which the engine's
// `create` signal supplies; until the web view adapter answers that signal
// this factory makes no web view and says so.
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
