/*
 * Sends the push token to the page a fixed delay after the request, provided servicePageView still
 * accepts the page by then.
 */
#include "web/push_token_report.h"

#include "web/page_scripts.h"
#include "web/script_string.h"
#include "web/service_page.h"

namespace {
constexpr double kReportDelay = 1.0;
}

const std::string& pushToken() {
    static const std::string value;
    return value;
}

void schedulePushTokenReport(platform::Context& context, std::weak_ptr<platform::WebView> webview,
                             const std::string& baseURL) {
    context.mainQueue.asyncAfter(kReportDelay, [&context, webview = std::move(webview), baseURL] {
        auto wv = servicePageView(context, webview, baseURL, "getFcmInfo");
        if (!wv) return;
        // Read when the report runs, not when it is scheduled, so a token the client obtains
        // during the delay is the one sent. The reference below binds to one of two strings that
        // both outlive the script's composition, so nothing is copied.
        const std::string clientToken = context.pushClient.token();
        const std::string& token = clientToken.empty() ? pushToken() : clientToken;
        // Escaped although a messaging token is plain text today: whatever the
        // client hands us must reach the page as data, never run as script.
        const std::string script =
            page_scripts::kFcmInfoOpen + escapeForSingleQuotedScript(token) + page_scripts::kFcmInfoClose;
        platform::Log& log = context.log;
        wv->evaluateJavaScript(
            script, [&log](const platform::ScriptResult&, const std::optional<platform::Error>& error) {
                // Written on success too, with "nil" in place of an error; the next line leaves
                // the token's value out.
                log.write("getFcmInfo Error " + (error ? error->localizedDescription() : std::string("nil")));
                log.write("token : ");
            });
    });
}
