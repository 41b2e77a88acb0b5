/*
 * Fills in one factory per feature the window wants; a missing setting or null pointer leaves that
 * observer unset.
 */
#include "linux/ui/window_observers.h"

#include "linux/ui/web_permissions.h"

namespace linuxrt {

WebViewObservers windowObservers(const std::optional<LoadErrorSettings>& loadErrors, WebPermissions* permissions) {
    WebViewObservers observers;
    if (loadErrors) {
        // The settings are copied into the closure, while `permissions` below is kept as a bare
        // pointer and must outlive the observers.
        observers.loads = [settings = *loadErrors](WebKitWebView* view, LoadRetry retry) {
            return std::make_unique<LoadErrorRecovery>(view, settings, std::move(retry));
        };
    }
    if (permissions) {
        observers.permissions = [permissions](WebKitWebView* view, const WebKitCommittedPage& page) {
            return permissions->watch(view, page);
        };
    }
    return observers;
}

}  // namespace linuxrt
