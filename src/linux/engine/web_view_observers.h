#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <vector>

#include "linux/base/signal_connection.h"
#include "linux/engine/main_frame_load_observer.h"
#include "linux/engine/webkit_committed_page.h"

namespace linuxrt {

// What the layers above attach to each web view as its adapter is made. Each
// part may be empty: a view without it keeps the engine's own behaviour.
struct WebViewObservers {
    // The observer of the view's main-frame loads, given the way to load again;
    // it lives as long as the adapter.
    std::function<std::unique_ptr<MainFrameLoadObserver>(WebKitWebView* view, LoadRetry retry)> loads;
    // Takes the view's permission requests and notifications, judging them by
    // its committed page, for as long as the returned connections live.
    std::function<std::vector<SignalConnection>(WebKitWebView* view, const WebKitCommittedPage& page)> permissions;
};

}  // namespace linuxrt
