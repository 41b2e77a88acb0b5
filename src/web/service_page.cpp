/*
 * Gates the delayed answers to the page: it checks the view and its current address at the moment
 * of the call, so callers need to call it right before they evaluate their script.
 */
#include "web/service_page.h"

#include "policy/service_origin.h"

std::shared_ptr<platform::WebView> servicePageView(platform::Context& context,
                                                   const std::weak_ptr<platform::WebView>& webview,
                                                   const std::string& baseURL, std::string_view what) {
    auto wv = webview.lock();
    if (!wv) {
        context.log.write(std::string(what) + " not answered: the web view is gone");
        return nullptr;
    }
    const auto page = wv->url();
    if (!isServiceURL(page, baseURL, context.settings.cookieDomain)) {
        context.log.write(std::string(what) + " not answered: the page is now " + originDescription(page));
        return nullptr;
    }
    // The returned pointer shares ownership, so the view cannot go away while the caller uses it.
    return wv;
}
