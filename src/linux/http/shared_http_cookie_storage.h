#pragma once

#include "platform/cookie_store.h"

namespace linuxrt {

// The HTTP client's shared cookie jar. Only its accept policy is set by the
// system; the HTTP client reads it when it sends requests.
class SharedHTTPCookieStorage final : public platform::HTTPCookieStorage {
public:
    void setCookieAcceptPolicy(platform::HTTPCookieAcceptPolicy policy) override { policy_ = policy; }
    platform::HTTPCookieAcceptPolicy cookieAcceptPolicy() const { return policy_; }

private:
    platform::HTTPCookieAcceptPolicy policy_ = platform::HTTPCookieAcceptPolicy::always;
};

}  // namespace linuxrt
