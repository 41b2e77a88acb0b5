#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/url.h"
#include "platform/url_request.h"

// What the HTTP client decides about a request, its redirects and the file
// it stores, apart from the library that sends it: no network is needed to
// check a decision.
namespace linuxrt::http_rules {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A proxy's address may carry its user and password ("http://user:pw@host"),
// and GIO's messages may quote it: the description never does.
std::string withoutUserInfo(std::string text);

// Spaces and tabs around a field's name or value are not part of it.
std::string_view trim(std::string_view text);

// RFC 9110 token: what a method or a field name is made of.
bool isToken(std::string_view text);
bool isFieldValue(std::string_view text);
// What makes a request one HTTP cannot carry, or nothing. Never quotes a
// value: it may be a credential.
std::optional<std::string> unsendable(const platform::URLRequest& request);
// Fields about the connection and the transfer rather than the request:
// libsoup writes them from what it sends (and, with no content decoder, a
// body is stored as the server sent it: no encoding is asked for).
bool isTransportField(std::string_view name);
// Credentials that stay with the origin they were given for.
bool isCredentialField(std::string_view name);

// One hop of a transfer: how it is sent, with which fields and body.
struct Hop {
    std::string method;
    Fields fields;
    std::optional<std::vector<unsigned char>> body;
};

// The request's own fields as given, then one Cookie field: a request's own
// cookies first, the session's after them.
Hop firstHop(const platform::URLRequest& request, const std::optional<std::string>& sessionCookies);

// Scheme and host are compared without regard to case; the port as the URL
// parser gives it.
struct Origin {
    std::string scheme;
    std::string host;
    int port = -1;
};

bool sameOrigin(const Origin& a, const Origin& b);
bool isHttpScheme(std::string_view scheme);

// The hop that follows one answered with the redirect `status`.
Hop nextHop(Hop hop, int status, bool toSameOrigin);

// How a final answer other than a success is told, or nothing for a 2xx.
std::optional<std::string> statusFailure(int status);

// One file name, never a path: whatever precedes the last separator goes, and
// names that would mean a folder are refused.
std::optional<std::string> fileNameOnly(std::string_view name);
// The server's name for the file (Content-Disposition's filename, as the
// caller read it), else the last path component of the URL that answered.
std::optional<std::string> suggestedFilename(const std::optional<std::string>& dispositionFilename,
                                             const std::optional<platform::URL>& url);
std::string directoryOf(const std::string& path);

}  // namespace linuxrt::http_rules
