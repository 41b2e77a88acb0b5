/*
 * Keeps one zoom level for the pages and stores it as text in the user defaults. The constructor
 * reads the kept level; the zoom methods pass a new one to change(), which sets it on the given
 * pages and saves it, while apply() brings pages to the current level without saving.
 */
#include "linux/ui/page_zoom.h"

#include "linux/ui/zoom_level.h"

namespace linuxrt {
namespace {
constexpr const char* kZoomLevelKey = "ZoomLevel";
}

PageZoom::PageZoom(KeyFileUserDefaults& defaults, platform::Log& log) : defaults_(defaults), level_(kDefaultZoomLevel) {
    const auto kept = defaults_.stringForKey(kZoomLevelKey);
    if (!kept) return;
    if (const auto level = parseZoomLevel(*kept)) {
        level_ = *level;
        return;
    }
    // Left in the file: the next zoom key writes a good level over it.
    log.write(std::string("defaults: ") + kZoomLevelKey + " \"" + *kept + "\" is no zoom level from " +
              zoomLevelText(kZoomLevels.front()) + " to " + zoomLevelText(kZoomLevels.back()) +
              "; pages show at their normal size");
}

void PageZoom::zoomIn(const std::vector<WebKitWebView*>& pages) { change(zoomedIn(level_), pages); }

void PageZoom::zoomOut(const std::vector<WebKitWebView*>& pages) { change(zoomedOut(level_), pages); }

void PageZoom::reset(const std::vector<WebKitWebView*>& pages) { change(kDefaultZoomLevel, pages); }

void PageZoom::apply(const std::vector<WebKitWebView*>& pages) const {
    for (WebKitWebView* page : pages) {
        // A page already at the level is left alone, so apply() can be called repeatedly without
        // setting it again.
        if (webkit_web_view_get_zoom_level(page) != level_) webkit_web_view_set_zoom_level(page, level_);
    }
}

void PageZoom::change(double level, const std::vector<WebKitWebView*>& pages) {
    level_ = level;
    apply(pages);
    defaults_.setString(zoomLevelText(level_), kZoomLevelKey);
}

}  // namespace linuxrt
