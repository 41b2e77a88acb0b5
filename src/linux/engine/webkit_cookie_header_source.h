#pragma once

#include <webkit/webkit.h>

#include "linux/base/cookie_header_source.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {

// The cookies of a web session's cookie manager, HttpOnly ones included, as
// the engine would send them with a request for the URL.
class WebKitCookieHeaderSource final : public CookieHeaderSource {
public:
    explicit WebKitCookieHeaderSource(WebKitCookieManager* manager);

    std::unique_ptr<Lookup> cookieHeader(const platform::URL& url, Completion completion) override;

private:
    GObjectPtr<WebKitCookieManager> manager_;
};

}  // namespace linuxrt
