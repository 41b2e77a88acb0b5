/*
 * Moves cookie text between the page and the keychain each time a page finishes. The first service
 * page takes the restore path: a script sets the saved cookies and its completion reloads the
 * view. Later service pages take the capture path, whose completion overwrites the saved text.
 * Both completions run after pageFinished may have returned, so they hold the view weakly; they
 * hold the context by reference, and it must outlive them.
 */
#include "web/cookie_snapshot.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "policy/service_origin.h"
#include "web/page_scripts.h"
#include "web/script_string.h"

namespace {

constexpr const char* kCookieSnapshotKey = "COOKIE";

// One assignment per space-separated cookie text, in order, in a single script.
std::string restoreScript(const std::string& snapshot) {
    // For example, "a=1; b=2" is cut at the space into "a=1;" and "b=2" and gives two assignments.
    std::string script;
    size_t start = 0;
    while (start <= snapshot.size()) {
        // With no space left, find returns npos and min turns that into the end of the text;
        // `start` then passes the size and the loop ends.
        const size_t end = std::min(snapshot.find(' ', start), snapshot.size());
        // Leading, trailing or doubled spaces produce empty pieces, which get no assignment.
        if (end > start) {
            script += page_scripts::kCookieRestoreOpen;
            // The piece becomes part of a quoted script string, where an unescaped quote would end
            // the string early.
            script += escapeForSingleQuotedScript(std::string_view(snapshot).substr(start, end - start));
            script += page_scripts::kCookieRestoreClose;
        }
        start = end + 1;
    }
    return script;
}

}  // namespace

void CookieSnapshot::pageFinished(platform::Context& context, const std::shared_ptr<platform::WebView>& webView,
                                  const std::string& baseURL) {
    const std::string& cookieDomain = context.settings.cookieDomain;
    const auto page = webView->url();
    if (!isServiceURL(page, baseURL, cookieDomain)) {
        context.log.write(
            std::string(isFirstLoad_ ? "cookie snapshot not restored into " : "cookie snapshot not taken from ") +
            originDescription(page));
        return;
    }
    if (isFirstLoad_) {
        // Cleared before the keychain is read, so a missing snapshot uses up the restore too. It
        // also stops a loop: the page that finishes after the reload goes on to the capture below
        // instead of being restored and reloaded again.
        isFirstLoad_ = false;
        if (const auto snapshot = context.keychain.read(kCookieSnapshotKey)) {
            context.log.write("cookie set Log : ");
            std::weak_ptr<platform::WebView> weakView = webView;
            webView->evaluateJavaScript(restoreScript(*snapshot), [&context, weakView](
                                                                      const platform::ScriptResult&,
                                                                      const std::optional<platform::Error>& error) {
                context.log.write("cookie set Log1 : ");
                context.log.write("cookie set Log2 : ");
                context.log.write("cookie set Log3 : " + (error ? error->localizedDescription() : std::string("nil")));
                if (auto view = weakView.lock()) view->reload();
            });
        }
        // The first page is not captured: cookies read before the restore has run could overwrite
        // the saved text.
        return;
    }
    std::weak_ptr<platform::WebView> weakView = webView;
    // `baseURL` is captured by value, as the caller's string may be gone when the result arrives.
    webView->evaluateJavaScript(
        page_scripts::kCookieCapture,
        [&context, weakView, baseURL](const platform::ScriptResult& result, const std::optional<platform::Error>&) {
            context.log.write("cookie get Log : ");
            // A failed script or a result that is not text leaves the earlier snapshot in place.
            if (!result || !result->is_string()) return;
            // The text comes back later than it was asked for: a page of another
            // site committed meanwhile may be the one that answered.
            const auto view = weakView.lock();
            const auto now = view ? view->url() : std::nullopt;
            if (!isServiceURL(now, baseURL, context.settings.cookieDomain)) {
                context.log.write("cookie snapshot not taken from " + originDescription(now));
                return;
            }
            context.keychain.write(kCookieSnapshotKey, result->get<std::string>());
        });
}
