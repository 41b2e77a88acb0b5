#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/url.h"

// Which pages are the service's own: the pages the bridge serves and the only
// ones that may receive what the app keeps for the member.
//
// A page is the service's when it is same-origin with the base URL (scheme,
// host and port, the default ports 80 and 443 written out), or when it is an
// http(s) page whose host lies within the member cookie's domain (the host is
// the domain or ends with "." and the domain; a leading dot on the domain is
// allowed; an empty domain takes in nothing).
bool isServiceURL(const platform::URL& url, std::string_view baseURL, std::string_view cookieDomain);
bool isServiceURL(const std::optional<platform::URL>& url, std::string_view baseURL, std::string_view cookieDomain);

// Whether a cookie whose Domain is `cookieDomain` (as the cookie jar keeps
// it: the host that set a host-only cookie, else the attribute with its
// leading dot) is the service's own: set for the base URL's host, or within
// the member cookie's domain. Such cookies are the member's session with the
// service, kept across a quit; no other site's are.
bool isServiceCookieDomain(std::string_view cookieDomain, std::string_view baseURL,
                           std::string_view memberCookieDomain);

// The origin of a URL as a diagnostic line names it: "scheme://host:port" for
// a page with a host, "scheme:" for one without, "no page" when absent. Never
// the credentials, path or query, which may carry what a line must not.
std::string originDescription(const std::optional<platform::URL>& url);
