/*
 * Copies the service's session cookies between WebKit's cookie jar and a JSON file. restore reads
 * the file, rebuilds the usable entries and adds them to the jar, with saving held back until the
 * last add is answered. Outside a restore, a change in the jar starts a short timer that leads to
 * save, an asynchronous read of the whole jar, and then to write, which filters the cookies and
 * replaces or removes the file. Reads never overlap: a change reported to save during one causes
 * another after it. flush takes the same path without the delay and waits for it.
 */
#include "linux/engine/webkit_session_cookie_keeper.h"

#include <glib/gstdio.h>
#include <libsoup/soup.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace linuxrt {
namespace {

// Soon after a change, not at each: a page that sets several cookies at once
// is stored once.
constexpr double kSaveDelay = 0.5;
// A quit waits this long at most for the last store.
constexpr double kFlushLimit = 2.0;

using Json = nlohmann::json;

struct CookieFree {
    void operator()(SoupCookie* cookie) const { soup_cookie_free(cookie); }
};
using CookiePtr = std::unique_ptr<SoupCookie, CookieFree>;

// Frees the cookies along with the list, since the caller of the get-all call owns both. An empty
// jar is a null list, for which unique_ptr skips the deleter.
struct CookieListFree {
    void operator()(GList* list) const {
        g_list_free_full(list, [](gpointer cookie) { soup_cookie_free(static_cast<SoupCookie*>(cookie)); });
    }
};
using CookieList = std::unique_ptr<GList, CookieListFree>;

// The keys must match those cookieOf reads. No expiry is stored, since write passes session
// cookies only. A missing path becomes "/" because cookieOf refuses an entry without one.
Json entryOf(SoupCookie* cookie) {
    return Json{{"name", soup_cookie_get_name(cookie)},
                {"value", soup_cookie_get_value(cookie)},
                {"domain", soup_cookie_get_domain(cookie)},
                {"path", soup_cookie_get_path(cookie) ? soup_cookie_get_path(cookie) : "/"},
                {"secure", static_cast<bool>(soup_cookie_get_secure(cookie))},
                {"httpOnly", static_cast<bool>(soup_cookie_get_http_only(cookie))},
                {"sameSite", static_cast<int>(soup_cookie_get_same_site_policy(cookie))}};
}

// A kept entry as a session cookie again; absent when the entry is not one.
CookiePtr cookieOf(const Json& entry) {
    // A wrong shape gives null rather than an exception, so a bad entry costs only itself. The
    // four texts are required; the flags and the same-site policy may be missing.
    if (!entry.is_object()) return nullptr;
    const auto text = [&entry](const char* key) -> std::optional<std::string> {
        const auto it = entry.find(key);
        if (it == entry.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto flag = [&entry](const char* key) {
        const auto it = entry.find(key);
        return it != entry.end() && it->is_boolean() && it->get<bool>();
    };
    const auto name = text("name");
    const auto value = text("value");
    const auto domain = text("domain");
    const auto path = text("path");
    if (!name || !value || !domain || domain->empty() || !path) return nullptr;
    // A max age of -1 makes libsoup set no expiry, which is also how write recognises the cookie
    // as a session cookie at the next save.
    CookiePtr cookie(soup_cookie_new(name->c_str(), value->c_str(), domain->c_str(), path->c_str(), -1));
    soup_cookie_set_secure(cookie.get(), flag("secure"));
    soup_cookie_set_http_only(cookie.get(), flag("httpOnly"));
    const auto sameSite = entry.find("sameSite");
    if (sameSite != entry.end() && sameSite->is_number_integer()) {
        const int policy = sameSite->get<int>();
        // Checked before the cast: 0 to 2 are none, lax and strict, while an entry with 7 keeps
        // the policy the new cookie came with.
        if (policy >= SOUP_SAME_SITE_POLICY_NONE && policy <= SOUP_SAME_SITE_POLICY_STRICT) {
            soup_cookie_set_same_site_policy(cookie.get(), static_cast<SoupSameSitePolicy>(policy));
        }
    }
    return cookie;
}

}  // namespace

// A call to the engine under way. It holds the keeper's cancellable, so that
// an answer arriving after the keeper has gone finds it cancelled and
// touches nothing, whether or not the engine honoured it.
struct WebKitSessionCookieKeeper::Pending {
    WebKitSessionCookieKeeper* keeper;
    GObjectPtr<GCancellable> cancellable;
    // Answers still due. The adds of one restore share a single Pending, freed by the last answer;
    // a save has one answer, which frees it.
    size_t left = 1;
    std::function<void()> done;

    bool keeperGone() const { return g_cancellable_is_cancelled(cancellable.get()); }
};

// The log is held by reference and must outlive the keeper. The domain test is called unchecked,
// so it must not be empty.
WebKitSessionCookieKeeper::WebKitSessionCookieKeeper(WebKitCookieManager* manager, std::string file,
                                                     IsServiceDomain isServiceDomain, platform::Log& log)
    : manager_(GObjectPtr<WebKitCookieManager>::retain(manager)),
      file_(std::move(file)),
      isServiceDomain_(std::move(isServiceDomain)),
      log_(log),
      cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    changed_ =
        connectSignal<void(WebKitCookieManager*)>(manager, "changed", [this](WebKitCookieManager*) { jarChanged(); });
}

// Callbacks still on their way find the cancellable cancelled and touch nothing.
WebKitSessionCookieKeeper::~WebKitSessionCookieKeeper() { g_cancellable_cancel(cancellable_.get()); }

void WebKitSessionCookieKeeper::restore(std::function<void()> done) {
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(file_.c_str(), &contents, &length, &error)) {
        // A missing file just means nothing was kept, so it is not logged. Either way `done` still
        // runs, so a failed read does not hold up the caller.
        if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
            log_.write(std::string("session cookies: cannot read the kept ones (") + error->message +
                       "); starting without them");
        }
        g_error_free(error);
        done();
        return;
    }
    // With exceptions off, text that does not parse comes back as a discarded value, which fails
    // the array check below.
    const Json kept = Json::parse(contents, contents + length, nullptr, false);
    g_free(contents);
    if (!kept.is_array()) {
        log_.write("session cookies: the kept file is damaged; starting without them");
        done();
        return;
    }
    std::vector<CookiePtr> cookies;
    for (const auto& entry : kept) {
        auto cookie = cookieOf(entry);
        // Only the service's, whoever wrote the file and whatever the service was then.
        if (cookie && isServiceDomain_(soup_cookie_get_domain(cookie.get()))) cookies.push_back(std::move(cookie));
    }
    // With three entries in the file and one refused, this logs once and the count below starts at
    // two.
    if (cookies.size() != kept.size()) log_.write("session cookies: some kept entries were not restored");
    if (cookies.empty()) {
        done();
        return;
    }
    // Set before the first add: a save now could find only part of the cookies in the jar and
    // overwrite the file with those.
    restoring_ = true;
    auto* pending = new Pending{this, cancellable_, cookies.size(), std::move(done)};
    for (const auto& cookie : cookies) {
        webkit_cookie_manager_add_cookie(
            manager_.get(), cookie.get(), cancellable_.get(),
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* pending = static_cast<Pending*>(data);
                GError* error = nullptr;
                webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
                // Asked before the keeper is used in any way: once it is cancelled, `keeper`
                // points to a destroyed object, and only Pending itself may be touched.
                const bool gone = pending->keeperGone();
                if (error && !gone) pending->keeper->log_.write("session cookies: one could not be restored");
                if (error) g_error_free(error);
                if (--pending->left > 0) return;
                if (!gone) {
                    // Cleared before `done`, so that cookies changed by whatever `done` starts are
                    // saved again.
                    pending->keeper->restoring_ = false;
                    pending->done();
                }
                delete pending;
            },
            pending);
    }
}

void WebKitSessionCookieKeeper::jarChanged() {
    if (restoring_) return;
    saveSoon_.start(kSaveDelay, [this] { save(); });
}

void WebKitSessionCookieKeeper::save() {
    // A read under way may have missed the latest change. However many come meanwhile, the flag
    // asks for one more read, not one for each.
    if (saving_) {
        changedWhileSaving_ = true;
        return;
    }
    saving_ = true;
    webkit_cookie_manager_get_all_cookies(
        manager_.get(), cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes ownership first, so that every return below frees the call.
            std::unique_ptr<Pending> call(static_cast<Pending*>(data));
            GError* error = nullptr;
            CookieList cookies(
                webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error));
            if (call->keeperGone()) {
                if (error) g_error_free(error);
                return;
            }
            WebKitSessionCookieKeeper* self = call->keeper;
            // Must be cleared before the repeat further down, or save would only set the flag
            // again and start no read.
            self->saving_ = false;
            // A failed read leaves the file as it was; calling write with the resulting empty list
            // would delete it.
            if (error) {
                self->log_.write(std::string("session cookies: cannot read the jar (") + error->message + ")");
                g_error_free(error);
            } else {
                self->write(cookies.get());
            }
            if (self->changedWhileSaving_) {
                self->changedWhileSaving_ = false;
                self->save();
            }
        },
        new Pending{this, cancellable_, 1, nullptr});
}

void WebKitSessionCookieKeeper::write(GList* cookies) {
    Json kept = Json::array();
    for (GList* item = cookies; item; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        // Cookies with an expiry are the engine's store's to keep.
        if (soup_cookie_get_expires(cookie)) continue;
        const char* domain = soup_cookie_get_domain(cookie);
        if (!domain || !isServiceDomain_(domain)) continue;
        // The file is JSON text: a cookie that is not text is not carried over.
        if (!g_utf8_validate(soup_cookie_get_name(cookie), -1, nullptr) ||
            !g_utf8_validate(soup_cookie_get_value(cookie), -1, nullptr)) {
            continue;
        }
        kept.push_back(entryOf(cookie));
    }
    if (kept.empty()) {
        // Logged out (or never in): nothing to bring back.
        if (g_remove(file_.c_str()) != 0 && errno != ENOENT) {
            log_.write("session cookies: cannot remove the kept ones");
        }
        return;
    }
    const std::string text = kept.dump();
    GError* error = nullptr;
    // The consistent mode replaces the file as a whole, so a crash midway leaves the old or the
    // new content, not a mixture.
    if (!g_file_set_contents_full(file_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        log_.write(std::string("session cookies: cannot keep them (") + error->message + ")");
        g_error_free(error);
    }
}

void WebKitSessionCookieKeeper::flush() {
    // A timer still armed means a change not yet read. If a read is also under way, save only
    // marks the change, and that read's answer starts the next one with saving_ set again, so the
    // loop below waits for both.
    if (saveSoon_.isArmed()) {
        saveSoon_.stop();
        save();
    }
    if (!saving_) return;
    bool expired = false;
    GLibTimer deadline;
    // The timer also wakes the blocking iteration, which could otherwise sleep on if no answer
    // came. Other sources of the default main context run in this loop too, so callers must expect
    // their callbacks during a flush.
    deadline.start(kFlushLimit, [&expired] { expired = true; });
    while (saving_ && !expired) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace linuxrt
