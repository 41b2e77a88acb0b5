#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/url.h"

namespace linuxrt {

// Where the HTTP client learns which of the web session's cookies go with a
// request, so that a download it makes for a page is as signed in as the
// page. The answer is a Cookie header value; it is a credential, and never
// written to a log.
class CookieHeaderSource {
public:
    // A lookup under way. Destroying it cancels it: the completion is then
    // never called, so whoever holds the lookup may go first.
    class Lookup {
    public:
        virtual ~Lookup() = default;
    };
    // The Cookie header value for the URL, or nothing when no cookie applies
    // or the cookies cannot be read. Called at most once, on the main thread,
    // never before cookieHeader() has returned.
    using Completion = std::function<void(std::optional<std::string> cookieHeader)>;

    virtual ~CookieHeaderSource() = default;
    [[nodiscard]] virtual std::unique_ptr<Lookup> cookieHeader(const platform::URL& url, Completion completion) = 0;
};

}  // namespace linuxrt
