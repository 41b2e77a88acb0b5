#include "policy/service_origin.h"

#include "platform/ascii.h"

namespace {

struct Origin {
    std::string scheme;
    std::string host;
    long port = -1;  // -1: the scheme has no default and none is written

    bool operator==(const Origin&) const = default;
};

long defaultPort(const std::string& scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return -1;
}

// Absent for URLs without a host and for ports no socket could have.
std::optional<Origin> originOf(const platform::URL& url) {
    if (!url.scheme() || !url.host() || url.host()->empty()) return std::nullopt;
    Origin origin{platform::asciiLowercased(*url.scheme()), platform::asciiLowercased(*url.host()), -1};
    const auto& port = url.port();
    if (!port || port->empty()) {
        origin.port = defaultPort(origin.scheme);
        return origin;
    }
    // The parser only lets digits through; leading zeros name the same port.
    const auto digits = port->find_first_not_of('0');
    const std::string significant = digits == std::string::npos ? "0" : port->substr(digits);
    if (significant.size() > 5) return std::nullopt;
    origin.port = std::stol(significant);
    if (origin.port > 65535) return std::nullopt;
    return origin;
}

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

bool hostWithinDomain(const std::string& host, std::string_view cookieDomain) {
    std::string domain = platform::asciiLowercased(cookieDomain);
    if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    if (domain.empty()) return false;
    if (host == domain) return true;
    return host.size() > domain.size() + 1 && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

bool isServiceURLUncached(const platform::URL& url, std::string_view baseURL, std::string_view cookieDomain) {
    const auto origin = originOf(url);
    if (!origin || !isWebScheme(origin->scheme)) return false;
    if (hostWithinDomain(origin->host, cookieDomain)) return true;
    // A base the parser refuses as written is read the way the controller
    // encodes it before loading it.
    auto base = platform::URL::fromString(baseURL);
    if (!base) base = platform::URL::fromQueryEncodedString(baseURL);
    if (!base) return false;
    const auto baseOrigin = originOf(*base);
    return baseOrigin && *baseOrigin == *origin;
}

}  // namespace

bool isServiceURL(const platform::URL& url, std::string_view baseURL, std::string_view cookieDomain) {
    // Every bridge message is checked, mostly against the same page: the last
    // verdict is kept (per thread) with everything it was worked out from,
    // the parts of the address the check reads, the base URL and the domain,
    // so it is handed out again only where working it out would give it.
    struct Last {
        std::optional<std::string> scheme, host, port;
        std::string baseURL, cookieDomain;
        bool verdict = false;
    };
    thread_local std::optional<Last> last;
    if (last && last->scheme == url.scheme() && last->host == url.host() && last->port == url.port() &&
        last->baseURL == baseURL && last->cookieDomain == cookieDomain) {
        return last->verdict;
    }
    const bool verdict = isServiceURLUncached(url, baseURL, cookieDomain);
    last = Last{url.scheme(), url.host(), url.port(), std::string(baseURL), std::string(cookieDomain), verdict};
    return verdict;
}

bool isServiceURL(const std::optional<platform::URL>& url, std::string_view baseURL, std::string_view cookieDomain) {
    return url && isServiceURL(*url, baseURL, cookieDomain);
}

bool isServiceCookieDomain(std::string_view cookieDomain, std::string_view baseURL,
                           std::string_view memberCookieDomain) {
    std::string host = platform::asciiLowercased(cookieDomain);
    if (!host.empty() && host.front() == '.') host.erase(0, 1);
    if (host.empty()) return false;
    if (hostWithinDomain(host, memberCookieDomain)) return true;
    auto base = platform::URL::fromString(baseURL);
    if (!base) base = platform::URL::fromQueryEncodedString(baseURL);
    return base && base->host() && platform::asciiLowercased(*base->host()) == host;
}

std::string originDescription(const std::optional<platform::URL>& url) {
    if (!url) return "no page";
    if (!url->scheme()) return "a relative URL";
    const std::string scheme = platform::asciiLowercased(*url->scheme());
    if (!url->host()) return scheme + ":";
    std::string host = platform::asciiLowercased(*url->host());
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    std::string text = scheme + "://" + host;
    if (const auto origin = originOf(*url)) {
        if (origin->port >= 0) text += ":" + std::to_string(origin->port);
    } else if (url->port() && !url->port()->empty()) {
        text += ":" + *url->port();
    }
    return text;
}
