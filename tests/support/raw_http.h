#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

struct RawResponse {
    int status = 0;
    std::string head;  // status line and headers
    std::string body;
    // The value of the first header called name (case-insensitive), or "".
    std::string header(std::string_view name) const;
};

// Sends request bytes exactly as given (no client normalises the path) and reads
// the response until the server closes. Nothing when the connection fails.
std::optional<RawResponse> rawHttp(const std::string& address, std::uint16_t port, std::string_view request,
                                   std::chrono::milliseconds timeout);

// "GET <target> HTTP/1.0" to 127.0.0.1:port, with no keep-alive.
std::string getRequest(std::string_view target, std::uint16_t port);

}  // namespace test_support
