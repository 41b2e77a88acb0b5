#pragma once

#include <functional>

#include "platform/error.h"

namespace linuxrt {

// Loads `uri` again through the engine, so the navigation policy decides as
// for any load; reloads the view's page when `uri` is null.
using LoadRetry = std::function<void(const char* uri)>;

// Hears how a web view's main-frame loads end, as its adapter sees them: the
// window's error view and its retries listen, so the engine reports up and
// never reaches the window's widgets.
class MainFrameLoadObserver {
public:
    virtual ~MainFrameLoadObserver() = default;
    virtual void loadFailed(const platform::Error& error, const char* failingUri) = 0;
    virtual void loadFinished() = 0;
    // The web process ended and nobody asked for the page again.
    virtual void webProcessEndedWithoutReload() = 0;
};

}  // namespace linuxrt
