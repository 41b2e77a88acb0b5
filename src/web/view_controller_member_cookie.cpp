#include "web/page_scripts.h"
#include "web/script_string.h"
#include "web/view_controller.h"

namespace {
constexpr const char* kMemberIDKey = "MemberID";
}

// Carries the member cookie across launches: sets it in the page from the kept
// value, then keeps whatever "MemberID" the engine's store now holds.
void ViewController::refreshMemberCookie() {
    auto wv = webview.lock();
    if (!wv) return;
    platform::Log& log = context_.log;

    if (const auto kept = context_.keychain.read(kMemberIDKey)) {
        log.write("@@@ PHPSESSID  저장~~: ");
        const std::string script = std::string(page_scripts::kMemberCookieOpen) + escapeForSingleQuotedScript(*kept) +
                                   page_scripts::kMemberCookieDomain + context_.settings.cookieDomain +
                                   page_scripts::kMemberCookieClose;
        wv->evaluateJavaScript(script, [&log](const platform::ScriptResult&, const std::optional<platform::Error>& error) {
            log.write("cookie obj ");
            log.write("cookie error " + (error ? error->localizedDescription() : std::string("nil")));
        });
    }

    platform::Context& context = context_;
    wv->evaluateJavaScript(page_scripts::kCookieReadBack,
                           [&context](const platform::ScriptResult&, const std::optional<platform::Error>&) {
                               context.log.write("getCookie : ");
                               context.defaultDataStore.httpCookieStore().getAllCookies(
                                   [&context](std::vector<platform::Cookie> cookies) {
                                       context.log.write("@@@ viewdidload cookie Data ==> ");
                                       for (const auto& cookie : cookies) {
                                           context.log.write("@@@ viewdidload cookie ==> " + cookie.name);
                                           if (cookie.name == kMemberIDKey) {
                                               context.keychain.write(kMemberIDKey, cookie.value);
                                               context.log.write("@@@ viewdidload PHPSESSID  저장하기: ");
                                           }
                                       }
                                   });
                           });
}
