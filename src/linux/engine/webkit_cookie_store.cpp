/*
 * Reads all cookies of a manager asynchronously and hands them over as platform values. The
 * caller's completion travels through the C callback in a heap-allocated request, which the
 * callback owns and frees.
 */
#include "linux/engine/webkit_cookie_store.h"

#include <libsoup/soup.h>

#include <memory>

#include "linux/base/callback_guard.h"

namespace linuxrt {
namespace {

struct CookiesRequest {
    std::function<void(std::vector<platform::Cookie>)> completion;
};

void cookiesRead(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the request allocated in getAllCookies, so it is freed however this function
    // ends.
    std::unique_ptr<CookiesRequest> request(static_cast<CookiesRequest*>(data));
    GErrorOut error;
    GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, error.out());
    std::vector<platform::Cookie> cookies;
    // After a failed read the list is null, so the loop is skipped and the vector stays empty.
    for (GList* node = list; node != nullptr; node = node->next) {
        auto* cookie = static_cast<SoupCookie*>(node->data);
        const char* domain = soup_cookie_get_domain(cookie);
        const char* path = soup_cookie_get_path(cookie);
        // The strings must be copied into the vector before the list and its cookies are freed
        // below.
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
    // No cancellable is passed, and the request holds nothing of this store, so the completion can
    // still run after the store is gone.
    webkit_cookie_manager_get_all_cookies(manager_.get(), nullptr, cookiesRead,
                                          new CookiesRequest{std::move(completionHandler)});
}

}  // namespace linuxrt
