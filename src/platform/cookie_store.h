#pragma once

#include <functional>
#include <vector>

#include "platform/cookie.h"

namespace platform {

// The web engine's cookie store: every cookie of every domain, HttpOnly included.
class HTTPCookieStore {
public:
    virtual ~HTTPCookieStore() = default;
    // The completion runs once, on the main queue.
    virtual void getAllCookies(std::function<void(std::vector<Cookie>)> completionHandler) = 0;
};

class WebsiteDataStore {
public:
    virtual ~WebsiteDataStore() = default;
    virtual HTTPCookieStore& httpCookieStore() = 0;
};

// The shared cookie store of the HTTP client (not the web engine's).
enum class HTTPCookieAcceptPolicy { always = 0, never = 1, onlyFromMainDocumentDomain = 2 };

class HTTPCookieStorage {
public:
    virtual ~HTTPCookieStorage() = default;
    virtual void setCookieAcceptPolicy(HTTPCookieAcceptPolicy policy) = 0;
};

}  // namespace platform
