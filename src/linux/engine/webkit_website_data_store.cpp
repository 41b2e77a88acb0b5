#include "linux/engine/webkit_website_data_store.h"

#include <memory>

#include "linux/base/file_modes.h"
#include "linux/base/private_umask_scope.h"

namespace linuxrt {
namespace {

// The cookie store holds the member's session. SQLite takes an existing empty
// file for a new database and gives its journal, WAL and shared-memory files
// the database's mode: made here first, 0600, the store and its companions
// are private from the first cookie on, and one an earlier version left
// readable is narrowed.
void prepareCookieFile(const std::string& cookiesFile, platform::Log& log) {
    if (const auto failure = makePrivateFile(cookiesFile, true)) log.write("cookie store: " + *failure);
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        if (const auto failure = makePrivateFile(cookiesFile + companion, false))
            log.write("cookie store: " + *failure);
    }
}

GObjectPtr<WebKitNetworkSession> makeSession(const std::string& dataDir, const std::string& cacheDir,
                                             const std::string& cookiesFile, platform::Log& log) {
    prepareCookieFile(cookiesFile, log);
    // The network process writes everything else in the data and cache dirs
    // (HTTP cache, HSTS, storage, engine downloads) with its own umask, and
    // WebKit offers no mode for them. Setting the persistent storage starts
    // that process, so started here it inherits 077 and keeps all of it
    // private; the programs the app starts later keep the member's umask.
    const PrivateUmaskScope privateUmask;
    auto session =
        GObjectPtr<WebKitNetworkSession>::adopt(webkit_network_session_new(dataDir.c_str(), cacheDir.c_str()));
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session.get()),
                                                 cookiesFile.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    // A certificate the desktop does not trust stops the load, and the app
    // never makes an exception for one (WebKit's default, kept on purpose).
    webkit_network_session_set_tls_errors_policy(session.get(), WEBKIT_TLS_ERRORS_POLICY_FAIL);
    return session;
}

}  // namespace

WebKitWebsiteDataStore::WebKitWebsiteDataStore(const std::string& dataDir, const std::string& cacheDir,
                                               const std::string& cookiesFile, platform::Log& log)
    : session_(makeSession(dataDir, cacheDir, cookiesFile, log)),
      cookieStore_(webkit_network_session_get_cookie_manager(session_.get())) {
    orphanDownloads_ = connectSignal<void(WebKitNetworkSession*, WebKitDownload*)>(
        session_.get(), "download-started", [](WebKitNetworkSession*, WebKitDownload* download) {
            if (webkit_download_get_web_view(download)) return;
            g_warning("a download no web view started is cancelled");
            webkit_download_cancel(download);
        });
}

}  // namespace linuxrt
