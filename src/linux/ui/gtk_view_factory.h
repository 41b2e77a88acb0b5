#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "linux/ui/load_error_recovery.h"
#include "platform/log.h"
#include "platform/view_factory.h"

namespace linuxrt {

class WebPermissions;

// Views the system makes in code: buttons are GtkButtons; a new window's web
// view is a WebKitWebView related to its opener, made from the configuration
// the engine's `create` request came with. With error-view settings, a
// pop-up whose page does not load gets an error view as the main view does.
class GtkViewFactory final : public platform::ViewFactory {
public:
    GtkViewFactory(platform::Log& log, std::optional<LoadErrorSettings> loadErrors)
        : log_(log), loadErrors_(std::move(loadErrors)) {}

    std::shared_ptr<platform::Button> makeButton(platform::ButtonType type) override;
    std::shared_ptr<platform::WebView> makeWebView(
        const platform::Rect& frame, const std::shared_ptr<platform::WebViewConfiguration>& configuration) override;
    // Who answers the new windows' permission requests; it outlives them.
    void setWebPermissions(WebPermissions* permissions) { permissions_ = permissions; }

private:
    platform::Log& log_;
    const std::optional<LoadErrorSettings> loadErrors_;
    WebPermissions* permissions_ = nullptr;
};

}  // namespace linuxrt
