#include "web/view_controller.h"

namespace {
// A page that takes its process down again within this long is not reloaded,
// so a page that always crashes does not loop.
constexpr double kReloadWindow = 60.0;
}  // namespace

void ViewController::webViewWebContentProcessDidTerminate(const std::shared_ptr<platform::WebView>& webView) {
    auto wv = webview_.lock();
    // A pop-up shares the process; its Close button still takes it away.
    if (!wv || wv != webView) return;
    if (reloadedAfterProcessEnd_) {
        context_.log.write("web process ended again within a minute: the page is not reloaded");
        return;
    }
    context_.log.write("web process ended: reloading the page");
    reloadedAfterProcessEnd_ = true;
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    context_.mainQueue.asyncAfter(kReloadWindow, [weakSelf] {
        if (auto self = weakSelf.lock()) self->reloadedAfterProcessEnd_ = false;
    });
    wv->reload();
}
