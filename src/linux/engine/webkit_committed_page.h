#pragma once

#include <webkit/webkit.h>

#include <optional>

#include "linux/base/signal_connection.h"
#include "platform/url.h"

namespace linuxrt {

// The page a web view has committed: the document on screen, in which scripts
// run and which asks for permissions. webkit_web_view_get_uri cannot say so on
// its own: it already reports a load that was asked for (by the app, or by
// going back or forward) while the old page is still on screen, and a load
// that fails before committing leaves the old page where it was.
//
// So the address is taken when a load commits, and otherwise only while no
// load is under way: then a change of the view's address is a same-document
// one (pushState, a fragment), or the view falling back to the committed page
// after a load stopped. A same-document change cannot change the origin, so
// one missed during a load never makes another site's page pass for the
// service's.
class WebKitCommittedPage {
public:
    explicit WebKitCommittedPage(WebKitWebView* view);
    WebKitCommittedPage(const WebKitCommittedPage&) = delete;
    WebKitCommittedPage& operator=(const WebKitCommittedPage&) = delete;

    // The view's WEBKIT_LOAD_COMMITTED event.
    void loadCommitted();
    // Absent until the first commit.
    const std::optional<platform::URL>& url() const { return url_; }

private:
    void addressChanged();

    WebKitWebView* view_;  // whoever owns this object owns the view
    std::optional<platform::URL> url_;
    SignalConnection addressChanged_;
};

}  // namespace linuxrt
