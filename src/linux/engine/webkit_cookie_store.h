#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "platform/cookie_store.h"

namespace linuxrt {

// The engine's cookie store of one network session.
class WebKitCookieStore final : public platform::HTTPCookieStore {
public:
    explicit WebKitCookieStore(WebKitCookieManager* manager);
    void getAllCookies(std::function<void(std::vector<platform::Cookie>)> completionHandler) override;

private:
    GObjectPtr<WebKitCookieManager> manager_;
};

}  // namespace linuxrt
