#pragma once

#include <webkit/webkit.h>

#include <string>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "linux/engine/webkit_cookie_store.h"
#include "platform/cookie_store.h"
#include "platform/log.h"

namespace linuxrt {

// The run's web data: one network session whose data, cache and cookies
// (a persistent SQLite store, private to the member: 0600) live in the run's
// data dir. Every web view of the app is created on it.
class WebKitWebsiteDataStore final : public platform::WebsiteDataStore {
public:
    WebKitWebsiteDataStore(const std::string& dataDir, const std::string& cacheDir, const std::string& cookiesFile,
                           platform::Log& log);

    platform::HTTPCookieStore& httpCookieStore() override { return cookieStore_; }
    WebKitNetworkSession* networkSession() const { return session_.get(); }

private:
    GObjectPtr<WebKitNetworkSession> session_;
    WebKitCookieStore cookieStore_;
    // Downloads belong to the web view that started them (its adapter reports
    // them); one that no view started has nobody to decide for it.
    SignalConnection orphanDownloads_;
};

}  // namespace linuxrt
