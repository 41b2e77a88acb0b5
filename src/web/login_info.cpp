/*
 * Keeps the login tokens in the keychain and gives them back to the page as a script call. Both
 * save overloads write entries that answer reads; answer then finishes on the main queue, where
 * servicePageView decides whether the page still shown may have them.
 */
#include "web/login_info.h"

#include "web/bridge_values.h"
#include "web/page_scripts.h"
#include "web/script_string.h"
#include "web/service_page.h"

namespace login_info {
namespace {
constexpr const char* kLoginTokenKey = "loginToken";
constexpr const char* kRefreshTokenKey = "refreshToken";
}  // namespace

// The lines name what was stored, never the values.
void save(platform::Context& context, const std::string& loginToken) {
    context.log.write("token ");
    // The refresh token's entry is left as it was, so an earlier one is still sent by answer.
    context.keychain.write(kLoginTokenKey, loginToken);
}

void save(platform::Context& context, const nlohmann::json& map) {
    const std::string loginToken = loginValueText(map, kLoginTokenKey);
    const std::string refreshToken = loginValueText(map, kRefreshTokenKey);
    context.log.write("token ");
    context.log.write("refToken ");
    context.keychain.write(kLoginTokenKey, loginToken);
    context.keychain.write(kRefreshTokenKey, refreshToken);
}

void answer(platform::Context& context, std::weak_ptr<platform::WebView> webview, const std::string& baseURL) {
    // Read while the message is handled: a save handled after this one does not
    // change the answer already on its way.
    const std::string loginToken = context.keychain.read(kLoginTokenKey).value_or("");
    const std::string refreshToken = context.keychain.read(kRefreshTokenKey).value_or("");
    // The tokens are copied in and the view is held weakly, so a queued answer does not keep a
    // closed view alive. The context is held by reference and must outlive the queued work.
    context.mainQueue.async([&context, webview = std::move(webview), baseURL, loginToken, refreshToken] {
        auto wv = servicePageView(context, webview, baseURL, "onReceivedLoginInfo");
        if (!wv) return;
        // A login token a'b with no refresh token gives onReceivedLoginInfo('a\'b','','ios').
        const std::string script = page_scripts::kLoginInfoOpen + escapeForSingleQuotedScript(loginToken) +
                                   page_scripts::kLoginInfoSeparator + escapeForSingleQuotedScript(refreshToken) +
                                   page_scripts::kLoginInfoClose;
        // Only the fixed opening is logged, because the whole script carries both tokens.
        context.log.write(page_scripts::kLoginInfoOpen);
        platform::Log& log = context.log;
        wv->evaluateJavaScript(
            script, [&log](const platform::ScriptResult&, const std::optional<platform::Error>& error) {
                log.write("onReceivedLoginInfo " + (error ? error->localizedDescription() : std::string("nil")));
            });
    });
}

}  // namespace login_info
