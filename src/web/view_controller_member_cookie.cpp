#include "policy/cookie_domain.h"
#include "policy/service_origin.h"
#include "web/page_scripts.h"
#include "web/script_string.h"
#include "web/view_controller.h"

namespace {
constexpr const char* kMemberIDKey = "MemberID";
}

// Carries the member cookie across launches: sets it in the page from the kept
// value, then keeps whatever "MemberID" the service has in the engine's store.
void ViewController::refreshMemberCookie() {
    auto wv = webview_.lock();
    if (!wv) return;
    platform::Log& log = context_.log;

    const std::string& domain = context_.settings.cookieDomain;
    const auto kept = context_.keychain.read(kMemberIDKey);
    // The script runs in whatever document the view has committed, and a page
    // can watch every assignment to document.cookie: only the service's own
    // pages are shown the member's identifier.
    const auto page = wv->url();
    if (kept && !isCookieDomain(domain)) {
        // The domain goes into the script unescaped; whatever its source, text
        // that is not a host name is never run.
        log.write("member cookie not set: the cookie domain is not a host name");
    } else if (kept && !isServiceURL(page, BASE_URL_, domain)) {
        log.write("member cookie not set: the page is " + originDescription(page));
    } else if (kept) {
        log.write("@@@ PHPSESSID  저장~~: ");
        const std::string script = std::string(page_scripts::kMemberCookieOpen) + escapeForSingleQuotedScript(*kept) +
                                   page_scripts::kMemberCookieDomain + domain + page_scripts::kMemberCookieClose;
        wv->evaluateJavaScript(
            script, [&log](const platform::ScriptResult&, const std::optional<platform::Error>& error) {
                log.write("cookie obj ");
                log.write("cookie error " + (error ? error->localizedDescription() : std::string("nil")));
            });
    }

    platform::Context& context = context_;
    wv->evaluateJavaScript(
        page_scripts::kCookieReadBack,
        [&context, baseURL = BASE_URL_](const platform::ScriptResult&, const std::optional<platform::Error>&) {
            context.log.write("getCookie : ");
            context.defaultDataStore.httpCookieStore().getAllCookies(
                [&context, baseURL](std::vector<platform::Cookie> cookies) {
                    context.log.write("@@@ viewdidload cookie Data ==> ");
                    for (const auto& cookie : cookies) {
                        context.log.write("@@@ viewdidload cookie ==> " + cookie.name);
                        if (cookie.name != kMemberIDKey) continue;
                        // Any site may name a cookie "MemberID"; only the service's is the member's.
                        if (!isServiceCookieDomain(cookie.domain, baseURL, context.settings.cookieDomain)) {
                            context.log.write("member cookie of another site not kept: " + cookie.domain);
                            continue;
                        }
                        context.keychain.write(kMemberIDKey, cookie.value);
                        context.log.write("@@@ viewdidload PHPSESSID  저장하기: ");
                    }
                });
        });
}
