#include "linux/engine/webkit_cookie_header_source.h"

#include <libsoup/soup.h>

#include <utility>

#include "linux/base/callback_guard.h"

namespace linuxrt {
namespace {

// Cancels its read when the one who asked lets go.
class CancellableLookup final : public CookieHeaderSource::Lookup {
public:
    CancellableLookup() : cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {}
    ~CancellableLookup() override { g_cancellable_cancel(cancellable_.get()); }
    CancellableLookup(const CancellableLookup&) = delete;
    CancellableLookup& operator=(const CancellableLookup&) = delete;

    GCancellable* cancellable() const { return cancellable_.get(); }

private:
    GObjectPtr<GCancellable> cancellable_;
};

struct PendingRead {
    GObjectPtr<GCancellable> cancellable;
    CookieHeaderSource::Completion completion;
};

std::optional<std::string> headerFrom(GList* cookies) {
    if (!cookies) return std::nullopt;
    // libsoup writes the header from a GSList; the manager answers a GList.
    GSList* list = nullptr;
    for (GList* node = g_list_last(cookies); node != nullptr; node = node->prev) {
        list = g_slist_prepend(list, node->data);
    }
    GCharPtr header(soup_cookies_to_cookie_header(list));
    g_slist_free(list);
    if (!header || !*header.get()) return std::nullopt;
    return std::string(header.get());
}

void cookiesRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingRead> read(static_cast<PendingRead*>(data));
    GErrorOut error;
    GList* cookies = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, error.out());
    std::optional<std::string> header = headerFrom(cookies);
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    // A read that finished as its lookup went is as cancelled as one stopped half-way.
    if (g_cancellable_is_cancelled(read->cancellable.get())) return;
    // The request goes out without cookies, as for a site that set none.
    if (error) g_warning("the web session's cookies were not read: %s", error.message());
    guarded("cookie header completion", [&] { read->completion(std::move(header)); });
}

}  // namespace

WebKitCookieHeaderSource::WebKitCookieHeaderSource(WebKitCookieManager* manager)
    : manager_(GObjectPtr<WebKitCookieManager>::retain(manager)) {}

std::unique_ptr<CookieHeaderSource::Lookup> WebKitCookieHeaderSource::cookieHeader(const platform::URL& url,
                                                                                   Completion completion) {
    auto lookup = std::make_unique<CancellableLookup>();
    auto* read = new PendingRead{GObjectPtr<GCancellable>::retain(lookup->cancellable()), std::move(completion)};
    webkit_cookie_manager_get_cookies(manager_.get(), url.absoluteString().c_str(), lookup->cancellable(), cookiesRead,
                                      read);
    return lookup;
}

}  // namespace linuxrt
