#include "policy/service_origin.h"
#include "web/bridge.h"
#include "web/view_controller.h"

namespace {

// Where a refused message came from, as its line names it.
std::string senderDescription(const platform::FrameInfo& frame) {
    return frame.url ? originDescription(frame.url) : "a frame whose address cannot be read";
}

}  // namespace

void ViewController::didReceiveScriptMessage(platform::UserContentController& userContentController,
                                             const platform::ScriptMessage& message) {
    // Before anything else, even the " call message " line: a page that is not
    // the service's gets no work done for it and leaves one line naming where
    // it came from. Both the posting frame and the page around it must be the
    // service's, so a foreign frame on a service page is refused too. The
    // check fails closed: a frame the runtime should have named but did not,
    // or named by an address that cannot be read, is no service frame.
    const std::string& cookieDomain = context_.settings.cookieDomain;
    if (message.frameInfo) {
        if (!isServiceURL(message.frameInfo->url, BASE_URL_, cookieDomain)) {
            context_.log.write("refused message " + message.name + " from " + senderDescription(*message.frameInfo));
            return;
        }
    } else if (userContentController.identifiesPostingFrames()) {
        context_.log.write("refused message " + message.name + " from an unknown frame");
        return;
    }
    const auto page = [this]() -> std::optional<platform::URL> {
        auto wv = webview_.lock();
        return wv ? wv->url() : std::nullopt;
    }();
    if (!isServiceURL(page, BASE_URL_, cookieDomain)) {
        context_.log.write("refused message " + message.name + " from " + originDescription(page));
        return;
    }

    context_.log.write(" call message " + message.name);
    const bridge::Entry* entry = bridge::entryNamed(message.name);
    const bridge::Scope scope{context_, *this, webview_, BASE_URL_};
    if (message.body.is_string()) {
        if (entry) entry->handle(scope, message.body);
        return;
    }
    if (message.body.is_object()) {
        // Written for a map whatever the name, as the page's tools expect.
        context_.log.write("saveLogin! ");
        if (entry && entry->accepts == bridge::Accepts::textOrMap) entry->handle(scope, message.body);
    }
}
