#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>

#include "linux/base/glib_timer.h"
#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "platform/log.h"

namespace linuxrt {

// The service's session cookies, HttpOnly ones included, carried across a
// quit. A site that keeps its login in session cookies would log the member
// out at every quit of a desktop app, which a member expects of no app; a
// browser's "continue where you left off" keeps them the same way. Other
// sites' session cookies still end with the process, and persistent cookies
// stay the engine's own (the SQLite store beside this file).
//
// The file is rewritten, whole and private to the member (0600), shortly
// after the jar changes and before the app goes, so a logout on the site is
// kept too. Cookie values are never logged.
class WebKitSessionCookieKeeper {
public:
    using IsServiceDomain = std::function<bool(const std::string& cookieDomain)>;

    WebKitSessionCookieKeeper(WebKitCookieManager* manager, std::string file, IsServiceDomain isServiceDomain,
                              platform::Log& log);
    ~WebKitSessionCookieKeeper();
    WebKitSessionCookieKeeper(const WebKitSessionCookieKeeper&) = delete;
    WebKitSessionCookieKeeper& operator=(const WebKitSessionCookieKeeper&) = delete;

    // Puts the kept cookies back into the session; `done` runs once the
    // engine has them all (at once when there are none), before any page loads.
    void restore(std::function<void()> done);
    // Stores a change not yet stored; waits a bounded time on the main context.
    void flush();

private:
    struct Pending;
    void jarChanged();
    void save();
    void write(GList* cookies);

    GObjectPtr<WebKitCookieManager> manager_;
    const std::string file_;
    const IsServiceDomain isServiceDomain_;
    platform::Log& log_;
    GObjectPtr<GCancellable> cancellable_;
    SignalConnection changed_;
    GLibTimer saveSoon_;
    bool saving_ = false;
    bool changedWhileSaving_ = false;
    // Restoring writes the jar: those changes need no save.
    bool restoring_ = false;
};

}  // namespace linuxrt
