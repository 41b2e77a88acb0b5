#pragma once

#include <optional>

#include "linux/engine/web_view_observers.h"
#include "linux/ui/load_error_recovery.h"

namespace linuxrt {

class WebPermissions;

// What the window attaches to each web view it shows: with settings, an
// error view that brings back a page that did not load; with permissions,
// the member's answers to the page's permission requests and notifications.
WebViewObservers windowObservers(const std::optional<LoadErrorSettings>& loadErrors, WebPermissions* permissions);

}  // namespace linuxrt
