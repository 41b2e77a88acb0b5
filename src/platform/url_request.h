#pragma once

#include <optional>

#include "platform/url.h"

namespace platform {

enum class URLRequestCachePolicy { useProtocolCachePolicy = 0 };

struct URLRequest {
    // Absent when the engine hands over a request without a URL.
    std::optional<URL> url;
    URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::useProtocolCachePolicy;
    double timeoutInterval = 60.0;
};

}  // namespace platform
