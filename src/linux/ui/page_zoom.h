#pragma once

#include <webkit/webkit.h>

#include <vector>

#include "linux/base/key_file_user_defaults.h"
#include "platform/log.h"

namespace linuxrt {

// The member's zoom for the service's pages: one level for the app, as a
// browser keeps one per site, stepped by the keys and kept in the defaults
// for the next start.
class PageZoom {
public:
    // Reads the kept level; one that is no level is said once and not used.
    PageZoom(KeyFileUserDefaults& defaults, platform::Log& log);

    double level() const { return level_; }
    // Each sets the level on `pages` (the main page and any pop-up over it) and keeps it.
    void zoomIn(const std::vector<WebKitWebView*>& pages);
    void zoomOut(const std::vector<WebKitWebView*>& pages);
    void reset(const std::vector<WebKitWebView*>& pages);
    // Shows `pages` at the current level without changing it.
    void apply(const std::vector<WebKitWebView*>& pages) const;

private:
    void change(double level, const std::vector<WebKitWebView*>& pages);

    KeyFileUserDefaults& defaults_;
    double level_;
};

}  // namespace linuxrt
