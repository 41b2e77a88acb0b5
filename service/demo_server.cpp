/*
 * Serves a folder of static pages over loopback HTTP, along with endpoints that let a test write
 * lines to stdout and set cookies. For a request, libsoup first emits request-read, which prints
 * it as it arrived, and then calls the handler registered for its path; what no endpoint claims
 * ends in serveFile. The handlers here fill in status, headers and body before they return, and
 * log last because logRequest reads the status back from the message. They run from the GLib main
 * loop, so nothing is answered until the caller runs one after listen.
 */
#include "demo_server.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "download_endpoints.h"
#include "report_line.h"
#include "slow_endpoint.h"
#include "static_files.h"
#include "upload_endpoint.h"

namespace demo {
namespace {

constexpr gsize kMaxReportBytes = 64 * 1024;
// Max-Age is 3650 days in seconds (3650 * 86400 = 315360000) and takes precedence over Expires in
// clients that know both. Either one makes the cookie persistent rather than bound to the browser
// session.
constexpr const char* kFarExpiry = "Max-Age=315360000; Expires=Fri, 01 Jan 2100 00:00:00 GMT";

// The text is copied into the message, so the view need only stay valid during the call.
void plainResponse(SoupServerMessage* msg, guint status, std::string_view text) {
    soup_server_message_set_status(msg, status, nullptr);
    soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
}

// Every request is logged on stderr; stdout carries only the lines tests wait for.
void logRequest(SoupServerMessage* msg) {
    const GCharPtr uri(g_uri_to_string_partial(soup_server_message_get_uri(msg), G_URI_HIDE_PASSWORD));
    std::fprintf(stderr, "%s %s -> %u\n", soup_server_message_get_method(msg), uri.get(),
                 soup_server_message_get_status(msg));
}

// The table is null when the request has no query. The returned string belongs to the table, so it
// must not be freed or kept after the handler returns.
const char* queryValue(GHashTable* query, const char* key) {
    return query ? static_cast<const char*>(g_hash_table_lookup(query, key)) : nullptr;
}

// Refuses the separators that would end or split a name in a Set-Cookie header: "a=b" fails on
// '='. The loop variable is unsigned so that bytes from 0x80 up count as large and are refused,
// where a signed char would make them negative.
bool isCookieToken(std::string_view name) {
    if (name.empty()) return false;
    for (const unsigned char c : name) {
        if (c <= 0x20 || c >= 0x7f ||
            std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// An empty value passes, unlike an empty name. Refusing ';' keeps a value from adding attributes
// of its own to the header, and the lower bound refuses spaces, CR and LF.
bool isCookieValue(std::string_view value) {
    for (const unsigned char c : value) {
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == ',' || c == ';' || c == '\\') return false;
    }
    return true;
}

// Only a path on this server: "/x", never "//host" or a scheme.
bool isLocalPath(std::string_view next) {
    // Browsers read a backslash here like a slash, so "/\host" would lead to another host just as
    // "//host" does. The size test comes first so that next[1] is read only when it exists.
    return !next.empty() && next.front() == '/' && (next.size() == 1 || (next[1] != '/' && next[1] != '\\'));
}

// Every request as it arrived, and whether a proxy passed it on (a proxy
// adds its name to Via), so that a test can tell which requests went round
// the desktop's proxy.
void reportArrival(SoupServer*, SoupServerMessage* msg, gpointer) {
    const char* via = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Via");
    const std::string path = g_uri_get_path(soup_server_message_get_uri(msg));
    const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
    // For GET /a?x=1 sent directly, the text is "request GET /a?x=1 via: none".
    printReport(std::string("request ") + soup_server_message_get_method(msg) + " " + path + (query ? "?" : "") +
                (query ? query : "") + " via: " + (via ? via : "none"));
}

}  // namespace

// The trailing space in the server header makes libsoup append its own name and version. The null
// path registers the fallback for requests that no other handler takes. libsoup keeps the bare
// this pointer, so the object must stay at one address while the server can still dispatch, which
// the deleted copy operations help to ensure.
DemoServer::DemoServer(std::filesystem::path root)
    : root_(std::move(root)),
      server_(SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "server-header", "vantorell-demo ", nullptr))) {
    g_signal_connect(server_.get(), "request-read", G_CALLBACK(reportArrival), nullptr);
    soup_server_add_handler(server_.get(), nullptr, &DemoServer::onRequest, this, nullptr);
    soup_server_add_handler(server_.get(), "/__report", &DemoServer::onReport, this, nullptr);
    soup_server_add_handler(server_.get(), "/__set-cookie", &DemoServer::onSetCookie, this, nullptr);
    addDownloadEndpoints(server_.get());
    addUploadEndpoint(server_.get());
    addSlowEndpoint(server_.get());
}

std::optional<std::uint16_t> DemoServer::listen(std::uint16_t port, std::string& error) {
    GError* raw = nullptr;
    // listen_local binds the loopback address only; IPV4_ONLY keeps it to 127.0.0.1.
    if (!soup_server_listen_local(server_.get(), port, SOUP_SERVER_LISTEN_IPV4_ONLY, &raw)) {
        const GErrorPtr owned(raw);
        error = owned->message;
        return std::nullopt;
    }
    // With port 0 the system picks the port, so the real one has to be read back from the server.
    // The list and its URIs belong to the caller and are released together, after the port has
    // been copied out.
    GSList* uris = soup_server_get_uris(server_.get());
    std::optional<std::uint16_t> bound;
    if (uris) bound = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // Keeps the promise that an empty result comes with a message, even when listening itself
    // succeeded.
    if (!bound) error = "the server reported no listening address";
    return bound;
}

void DemoServer::onRequest(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer self) {
    static_cast<DemoServer*>(self)->serveFile(msg);
    logRequest(msg);
}

void DemoServer::serveFile(SoupServerMessage* msg) {
    const std::string_view method = soup_server_message_get_method(msg);
    // HEAD takes the same path as GET; libsoup sends the headers and leaves out the body.
    if (method != "GET" && method != "HEAD") {
        soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Allow", "GET, HEAD");
        plainResponse(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "method not allowed\n");
        return;
    }
    const auto file = resolveSitePath(root_, g_uri_get_path(soup_server_message_get_uri(msg)));
    if (!file) {
        plainResponse(msg, SOUP_STATUS_NOT_FOUND, "not found\n");
        return;
    }
    std::ifstream in(*file, std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has failbit set without eofbit, and answers 500 rather than
    // an empty page.
    if (!in.good() && !in.eof()) {
        plainResponse(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR, "unreadable\n");
        return;
    }
    // Pages change while people work on them and tests must see each run fresh.
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Cache-Control", "no-store");
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    soup_server_message_set_response(msg, contentTypeFor(*file).c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
}

void DemoServer::onReport(SoupServer*, SoupServerMessage* msg, const char*, GHashTable* query, gpointer) {
    const std::string_view method = soup_server_message_get_method(msg);
    std::string text;
    if (method == "POST") {
        SoupMessageBody* body = soup_server_message_get_request_body(msg);
        const GBytesPtr bytes(soup_message_body_flatten(body));
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
        // Only a body over 65536 bytes is refused; one of exactly that size is still reported.
        if (size > kMaxReportBytes) {
            plainResponse(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, "report too large\n");
            logRequest(msg);
            return;
        }
        // GLib may return a null pointer for an empty body, and std::string must not be given one.
        text.assign(data ? data : "", size);
    } else if (method == "GET") {
        const char* value = queryValue(query, "text");
        if (!value) {
            plainResponse(msg, SOUP_STATUS_BAD_REQUEST, "missing text\n");
            logRequest(msg);
            return;
        }
        text = value;
    } else {
        plainResponse(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "method not allowed\n");
        logRequest(msg);
        return;
    }
    printReport(text);
    soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Cache-Control", "no-store");
    soup_server_message_set_status(msg, SOUP_STATUS_NO_CONTENT, nullptr);
    logRequest(msg);
}

void DemoServer::onSetCookie(SoupServer*, SoupServerMessage* msg, const char*, GHashTable* query, gpointer) {
    const char* name = queryValue(query, "name");
    const char* value = queryValue(query, "value");
    const char* next = queryValue(query, "next");
    if (!name || !value || !isCookieToken(name) || !isCookieValue(value)) {
        plainResponse(msg, SOUP_STATUS_BAD_REQUEST, "expected ?name=TOKEN&value=VALUE\n");
    } else if (next && !isLocalPath(next)) {
        plainResponse(msg, SOUP_STATUS_BAD_REQUEST, "next must be a path on this server\n");
    } else {
        // ?session=1: no expiry (ends with the browser); ?httponly=1: hidden
        // from scripts; ?delete=1: expired at once, as a logout does.
        std::string header = std::string(name) + "=" + value + "; Path=/";
        // The flags count by presence, not value, so session=0 still gives a session cookie.
        // delete wins over session: name a, value 1 with both yields "a=1; Path=/; Max-Age=0",
        // while session alone yields "a=1; Path=/".
        if (queryValue(query, "delete")) {
            header += "; Max-Age=0";
        } else if (!queryValue(query, "session")) {
            header += std::string("; ") + kFarExpiry;
        }
        if (queryValue(query, "httponly")) header += "; HttpOnly";
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
        soup_message_headers_append(headers, "Set-Cookie", header.c_str());
        soup_message_headers_replace(headers, "Cache-Control", "no-store");
        soup_server_message_set_redirect(msg, SOUP_STATUS_FOUND, next ? next : "/");
    }
    logRequest(msg);
}

}  // namespace demo
