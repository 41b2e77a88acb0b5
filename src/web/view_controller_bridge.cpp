#include "app/push_token_report.h"
#include "web/bridge_values.h"
#include "web/login_info.h"
#include "web/service_origin.h"
#include "web/view_controller.h"

namespace {

// Asks the operating system to open `text`, as a dial or as a page outside the app.
void openOutside(platform::Context& context, const std::string& text, const char* what) {
    const auto url = platform::URL::fromString(text);
    if (!url) {
        context.log.write(std::string(what) + " not opened: not a URL");
        return;
    }
    context.application.openURL(*url, {}, nullptr);
}

}  // namespace

void ViewController::didReceiveScriptMessage(platform::UserContentController& /*userContentController*/,
                                             const platform::ScriptMessage& message) {
    // Before anything else, even the " call message " line: a page that is not
    // the service's gets no work done for it and leaves one line naming where
    // it came from. Both the posting frame and the page around it must be the
    // service's, so a foreign frame on a service page is refused too.
    const auto page = [this]() -> std::optional<platform::URL> {
        auto wv = webview.lock();
        return wv ? wv->url() : std::nullopt;
    }();
    const std::string& cookieDomain = context_.settings.cookieDomain;
    if (message.frameURL && !isServiceURL(*message.frameURL, BASE_URL, cookieDomain)) {
        context_.log.write("refused message " + message.name + " from " + originDescription(message.frameURL));
        return;
    }
    if (!isServiceURL(page, BASE_URL, cookieDomain)) {
        context_.log.write("refused message " + message.name + " from " + originDescription(page));
        return;
    }

    context_.log.write(" call message " + message.name);
    const std::string& name = message.name;

    if (message.body.is_string()) {
        const std::string& text = message.body.get_ref<const std::string&>();
        if (name == "call") {
            context_.log.write("tel:" + text);
            openOutside(context_, "tel:" + text, "call");
        } else if (name == "pop") {
            context_.log.write(text);
            openOutside(context_, text, "pop");
        } else if (name == "getFcmInfo") {
            schedulePushTokenReport(context_, webview, BASE_URL);
        } else if (name == "DownloadFile") {
            context_.log.write("body " + text);
            if (const auto request = splitDownloadRequest(text)) {
                downloadNamedFile(request->name, request->url);
            } else {
                context_.log.write("DownloadFile not started: no file name or no URL in the body");
            }
        } else if (name == "getLoginInfo") {
            login_info::answer(context_, webview, BASE_URL);
        } else if (name == "saveLoginInfo") {
            login_info::save(context_, text);
        } else if (name == "fcmSubscribe") {
            platform::Log& log = context_.log;
            context_.pushClient.subscribeToTopic(
                text, [&log](const std::optional<platform::Error>&) { log.write("Subscribed to weather topic"); });
        } else if (name == "rewardCall") {
            context_.log.write("rewardCall");
        }
        return;
    }

    if (message.body.is_object()) {
        context_.log.write("saveLogin! ");
        if (name == "saveLoginInfo") login_info::save(context_, message.body);
    }
}
