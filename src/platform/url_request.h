#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/url.h"

namespace platform {

enum class URLRequestCachePolicy { useProtocolCachePolicy = 0 };

struct URLRequest {
    // Absent when the engine hands over a request without a URL.
    std::optional<URL> url;
    URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::useProtocolCachePolicy;
    double timeoutInterval = 60.0;
    std::string httpMethod = "GET";
    // The header fields the engine set, in its order. Cookies are not among
    // them: the network layer adds those when it sends the request.
    std::vector<std::pair<std::string, std::string>> headerFields = {};
    // Absent when the request has no body, or when the engine does not expose it.
    std::optional<std::vector<unsigned char>> httpBody = std::nullopt;
};

}  // namespace platform
