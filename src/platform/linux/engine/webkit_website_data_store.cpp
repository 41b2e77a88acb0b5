#include "platform/linux/engine/webkit_website_data_store.h"

#include <libsoup/soup.h>

#include <memory>

#include "platform/linux/base/callback_guard.h"
#include "platform/linux/base/file_modes.h"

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

struct CookiesRequest {
    std::function<void(std::vector<platform::Cookie>)> completion;
};

void cookiesRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<CookiesRequest> request(static_cast<CookiesRequest*>(data));
    GErrorOut error;
    GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, error.out());
    std::vector<platform::Cookie> cookies;
    for (GList* node = list; node != nullptr; node = node->next) {
        auto* cookie = static_cast<SoupCookie*>(node->data);
        const char* domain = soup_cookie_get_domain(cookie);
        const char* path = soup_cookie_get_path(cookie);
        cookies.push_back(platform::Cookie{soup_cookie_get_name(cookie), soup_cookie_get_value(cookie),
                                           domain ? domain : "", path ? path : ""});
    }
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    // A store that cannot be read answers like an empty one: the system has no
    // failure path for this read.
    if (error) g_warning("cookie store not read: %s", error.message());
    guarded("getAllCookies completion", [&] { request->completion(std::move(cookies)); });
}

}  // namespace

WebKitCookieStore::WebKitCookieStore(WebKitCookieManager* manager)
    : manager_(GObjectPtr<WebKitCookieManager>::retain(manager)) {}

void WebKitCookieStore::getAllCookies(std::function<void(std::vector<platform::Cookie>)> completionHandler) {
    if (!completionHandler) return;
    webkit_cookie_manager_get_all_cookies(manager_.get(), nullptr, cookiesRead,
                                          new CookiesRequest{std::move(completionHandler)});
}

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
