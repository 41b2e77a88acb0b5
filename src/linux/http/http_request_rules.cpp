/*
 * Decides, without touching the network, what each hop of a download sends and what name its file
 * gets. A request is checked by unsendable before firstHop builds the first Hop from it, and
 * nextHop then derives each redirect's Hop from the previous one, so a field dropped on one hop
 * stays dropped on those after it. Once the last answer is in, its status is judged and a file
 * name is picked. The functions share no state.
 */
#include "linux/http/http_request_rules.h"

#include <glib.h>

#include <algorithm>

#include "linux/base/gobject_ptr.h"

namespace linuxrt::http_rules {
namespace {

constexpr int kMovedPermanently = 301;
constexpr int kFound = 302;
constexpr int kSeeOther = 303;
constexpr int kProxyAuthenticationRequired = 407;

// Sizes are compared first because the views need not end in NUL and a prefix must not match: "TE"
// is not "TEX".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string withoutUserInfo(std::string text) {
    for (size_t scheme = text.find("://"); scheme != std::string::npos; scheme = text.find("://", scheme + 3)) {
        const size_t from = scheme + 3;
        const size_t end = text.find_first_of("/ \t", from);
        const size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
        if (at != std::string::npos && at >= from && (end == std::string::npos || at < end)) {
            text.erase(from, at + 1 - from);
        }
    }
    return text;
}

// The result points into the caller's text, which must outlive it; text of blanks alone comes back
// empty.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isToken(std::string_view text) {
    if (text.empty()) return false;
    for (const unsigned char c : text) {
        if (g_ascii_isalnum(c)) continue;
        if (std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos) return false;
    }
    return true;
}

bool isFieldValue(std::string_view text) {
    // The explicit length 3 keeps the NUL in the set; as a plain C string the set would stop
    // before it. An empty value passes.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::optional<std::string> unsendable(const platform::URLRequest& request) {
    if (!isToken(request.httpMethod)) return std::string("the request's method is not an HTTP method");
    for (const auto& [name, value] : request.headerFields) {
        if (!isToken(name)) return std::string("a request header field has a name HTTP cannot carry");
        // The name can be quoted here because isToken has just accepted it.
        if (!isFieldValue(value)) return "the request header field " + name + " has a value HTTP cannot carry";
    }
    return std::nullopt;
}

bool isTransportField(std::string_view name) {
    for (const std::string_view field : {"Host", "Content-Length", "Transfer-Encoding", "Connection", "Keep-Alive",
                                         "Proxy-Connection", "Upgrade", "TE", "Expect", "Accept-Encoding"}) {
        if (equalsIgnoringCase(name, field)) return true;
    }
    return false;
}

bool isCredentialField(std::string_view name) {
    return equalsIgnoringCase(name, "Cookie") || equalsIgnoringCase(name, "Authorization");
}

Hop firstHop(const platform::URLRequest& request, const std::optional<std::string>& sessionCookies) {
    Hop hop{request.httpMethod, {}, request.httpBody};
    // Sent with an empty body, a POST says Content-Length: 0 rather than nothing.
    if (!hop.body && request.httpMethod == "POST") hop.body.emplace();
    // Cookies are gathered apart from the other fields so that one field goes out: a request's
    // "a=1" and a session's "b=2" become "a=1; b=2". Empty values add no stray separator.
    std::string cookies;
    for (const auto& [name, value] : request.headerFields) {
        if (isTransportField(name)) continue;
        if (equalsIgnoringCase(name, "Cookie")) {
            if (!value.empty()) cookies += (cookies.empty() ? "" : "; ") + value;
            continue;
        }
        hop.fields.emplace_back(name, value);
    }
    if (sessionCookies && !sessionCookies->empty()) cookies += (cookies.empty() ? "" : "; ") + *sessionCookies;
    if (!cookies.empty()) hop.fields.emplace_back("Cookie", std::move(cookies));
    return hop;
}

bool sameOrigin(const Origin& a, const Origin& b) {
    // All three parts must match, so a redirect from http to https on one host counts as another
    // origin and nextHop drops the credentials.
    return g_ascii_strcasecmp(a.scheme.c_str(), b.scheme.c_str()) == 0 &&
           g_ascii_strcasecmp(a.host.c_str(), b.host.c_str()) == 0 && a.port == b.port;
}

bool isHttpScheme(std::string_view scheme) {
    return equalsIgnoringCase(scheme, "http") || equalsIgnoringCase(scheme, "https");
}

Hop nextHop(Hop hop, int status, bool toSameOrigin) {
    // As browsers do: a POST answered 301 or 302, and anything but GET or
    // HEAD answered 303, goes on as a GET without its body.
    const bool toGet = ((status == kMovedPermanently || status == kFound) && hop.method == "POST") ||
                       (status == kSeeOther && hop.method != "GET" && hop.method != "HEAD");
    // Other cases keep method and body: a 307 repeats a POST in full, and a 301 leaves a PUT a
    // PUT.
    if (toGet) {
        hop.method = "GET";
        hop.body.reset();
        // Content-Type described the body that has just been dropped.
        std::erase_if(hop.fields, [](const auto& field) { return equalsIgnoringCase(field.first, "Content-Type"); });
    }
    if (!toSameOrigin) {
        std::erase_if(hop.fields, [](const auto& field) { return isCredentialField(field.first); });
    }
    return hop;
}

std::optional<std::string> statusFailure(int status) {
    // A redirect without a Location header also ends up here and is told as a failure, such as
    // "HTTP 302".
    if (status >= 200 && status <= 299) return std::nullopt;
    std::string text = "HTTP " + std::to_string(status);
    if (status == kProxyAuthenticationRequired) text += ": the desktop's proxy asks for a sign-in it was not given";
    return text;
}

std::optional<std::string> fileNameOnly(std::string_view name) {
    // Both separators count on this platform too: "a\b/c.txt" gives "c.txt", while "docs/" leaves
    // nothing and is refused.
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return std::string(name);
}

std::optional<std::string> suggestedFilename(const std::optional<std::string>& dispositionFilename,
                                             const std::optional<platform::URL>& url) {
    if (dispositionFilename) {
        // A server name that fileNameOnly refuses falls through to the URL instead of ending the
        // search.
        if (auto found = fileNameOnly(*dispositionFilename)) return found;
    }
    if (url) return fileNameOnly(url->lastPathComponent());
    return std::nullopt;
}

std::string directoryOf(const std::string& path) {
    // GLib allocates the result, which GCharPtr frees after the return value is copied; a bare
    // "a.bin" gives ".".
    GCharPtr dir(g_path_get_dirname(path.c_str()));
    return dir.get();
}

}  // namespace linuxrt::http_rules
