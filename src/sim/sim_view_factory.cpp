/*
 * Creates buttons and web views and remembers each one weakly, so tests can find them without
 * prolonging their lives.
 */
#include "sim/sim_view_factory.h"

#include <stdexcept>

namespace sim {

std::shared_ptr<platform::Button> SimViewFactory::makeButton(platform::ButtonType type) {
    auto button = std::make_shared<SimButton>(type);
    // The caller gets the only owning pointer; buttons() leaves the view out once it is released.
    buttons_.push_back(button);
    return button;
}

std::shared_ptr<platform::WebView> SimViewFactory::makeWebView(
    const platform::Rect& frame, const std::shared_ptr<platform::WebViewConfiguration>& configuration) {
    auto simConfiguration = std::dynamic_pointer_cast<SimWebViewConfiguration>(configuration);
    // Also reached for a null configuration, as the cast gives null for that as well.
    if (!simConfiguration) throw std::logic_error("makeWebView: the configuration is not a simulated one");
    auto webView = std::make_shared<SimWebView>(mainQueue_, std::move(simConfiguration));
    webView->setFrame(frame);
    // The entry stays after the view is gone, so webViewsMade() still counts it.
    webViews_.push_back(webView);
    return webView;
}

}  // namespace sim
