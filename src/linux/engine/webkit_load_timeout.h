#pragma once

#include <webkit/webkit.h>

#include "linux/base/glib_timer.h"

namespace linuxrt {

// WebKitGTK requests have no timeout (WebKitURIRequest carries none), so a
// load the app starts is stopped here when it has not committed in time. The
// engine then reports the stop as a provisional failure, which the web view
// adapter passes on as a timeout. Can go when requests take a timeout.
class WebKitLoadTimeout {
public:
    explicit WebKitLoadTimeout(WebKitWebView* view) : view_(view) {}

    // A load was just requested; its STARTED event comes next.
    void arm(double seconds);
    // Load events of the view, in order.
    void loadStarted();
    void loadCommitted() { timer_.stop(); }
    void loadEnded() { timer_.stop(); }
    // True once for the failure that the timer's stop caused.
    bool takeTimedOut();

private:
    WebKitWebView* view_;  // the adapter that owns this object owns the view
    GLibTimer timer_;
    bool awaitingStart_ = false;
    bool timedOut_ = false;
};

}  // namespace linuxrt
