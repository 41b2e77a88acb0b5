#pragma once

#include <memory>

#include "platform/button.h"
#include "platform/view.h"
#include "platform/web_view.h"

namespace platform {

// Makes the views the system builds in code rather than from the interface file.
class ViewFactory {
public:
    virtual ~ViewFactory() = default;
    // `buttonWithType:`.
    virtual std::shared_ptr<Button> makeButton(ButtonType type) = 0;
    // `initWithFrame:configuration:`: a new web view with the given
    // configuration (for a new window, the one the engine handed over).
    // Absent when the runtime cannot make one.
    virtual std::shared_ptr<WebView> makeWebView(const Rect& frame,
                                                 const std::shared_ptr<WebViewConfiguration>& configuration) = 0;
};

}  // namespace platform
