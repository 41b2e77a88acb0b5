#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

#include "platform/error.h"
#include "platform/navigation_delegate.h"
#include "platform/url.h"
#include "platform/web_view.h"

namespace linuxrt {

// Works around WebKitGTK (checked on 2.50.6) downloading a navigation action
// without its request's body: a form POSTed to an action decided "download"
// reaches the server as a POST with Content-Length 0. Such an action is let
// to load instead, so that the request goes out once as the page made it;
// the response of that load is turned into the download, which is reported as
// the action's, and a load that fails before its response is reported as
// that download's failure. Remove when a downloaded navigation action keeps
// its body (then the action can be answered "download" as any other).
class PostedActionDownloads {
public:
    // Whether an action decided "download" has to go this way: its request
    // may carry a body, which the engine's action download would drop.
    static bool needed(const platform::NavigationAction& action);

    // The action was let to load; its response or its failure is to come.
    void expect(const platform::NavigationAction& action);
    // The action whose load answered (or failed) for `url`, once.
    std::optional<platform::NavigationAction> take(const std::optional<platform::URL>& url);

    // Tells the delegate that the download `action` was to become failed
    // before the engine began it.
    static void reportFailure(platform::NavigationDelegate& delegate, const std::shared_ptr<platform::WebView>& webView,
                              const platform::NavigationAction& action, const platform::Error& error);

private:
    // As many loads as a page plausibly starts before their responses come.
    static constexpr std::size_t kKept = 16;
    std::deque<platform::NavigationAction> expected_;
};

}  // namespace linuxrt
