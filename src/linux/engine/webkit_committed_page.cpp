#include "linux/engine/webkit_committed_page.h"

#include "linux/engine/engine_url.h"

namespace linuxrt {

WebKitCommittedPage::WebKitCommittedPage(WebKitWebView* view)
    : view_(view),
      addressChanged_(connectSignal<void(WebKitWebView*, GParamSpec*)>(
          view, "notify::uri", [this](WebKitWebView*, GParamSpec*) { addressChanged(); })) {}

void WebKitCommittedPage::loadCommitted() { url_ = urlFromEngine(webkit_web_view_get_uri(view_)); }

void WebKitCommittedPage::addressChanged() {
    // While a load is under way (from the moment one is asked for) the address
    // may be the coming page's.
    if (webkit_web_view_is_loading(view_)) return;
    // Before the first commit the view has no page to report.
    if (!url_) return;
    url_ = urlFromEngine(webkit_web_view_get_uri(view_));
}

}  // namespace linuxrt
