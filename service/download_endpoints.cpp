/*
 * Answers test requests for downloads, redirects and echoes with content made on the spot. Small
 * answers are set in full before the handler returns. A sized download only announces its length
 * there and attaches a Stream to the message; libsoup's wrote-headers and wrote-chunk signals then
 * call writeNext, which appends one chunk at a time until the size is reached or the connection is
 * dropped on purpose. The Stream holds all the progress of its download, so parallel downloads
 * share nothing but the constant filler bytes.
 */
#include "download_endpoints.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "glib_handles.h"
#include "report_line.h"

namespace demo {
namespace {

constexpr gsize kChunkBytes = 256 * 1024;
constexpr goffset kMaxEchoBodyBytes = 64 * 1024;

const char* queryValue(GHashTable* query, const char* key) {
    return query ? static_cast<const char*>(g_hash_table_lookup(query, key)) : nullptr;
}

// Gives a value only when the whole text is decimal digits that fit in 64 bits. A missing
// parameter, empty text, a sign, a space or a tail as in "12x" all give nothing, so callers treat
// malformed and absent alike.
std::optional<guint64> number(const char* text) {
    if (!text) return std::nullopt;
    guint64 value = 0;
    const std::string_view view(text);
    const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (ec != std::errc() || end != view.data() + view.size()) return std::nullopt;
    return value;
}

// A 2x2 PNG, for a download whose bytes must decode as an image whatever it is named.
constexpr unsigned char kImage[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x11, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x44, 0x0c, 0x60, 0xf2, 0x3f, 0x00, 0x1b, 0xf2, 0x03,
    0xfd, 0xf3, 0xe7, 0x4b, 0xb1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Built on first use and kept for the life of the process, which lets chunks be sent from it
// without copying. The alphabet restarts with each chunk, as 262144 is not a multiple of 26: the
// byte at offset 262143 is 'l' and the one at 262144 is 'a' again.
const std::vector<char>& filler() {
    static const std::vector<char> chunk = [] {
        std::vector<char> bytes(kChunkBytes);
        for (gsize i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
        return bytes;
    }();
    return chunk;
}

void plain(SoupServerMessage* msg, guint status, std::string_view text) {
    soup_server_message_set_status(msg, status, nullptr);
    soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
}

// The status is passed in rather than read from the message, so it must match what the caller has
// set.
void logRequest(SoupServerMessage* msg, guint status) {
    const GCharPtr uri(g_uri_to_string_partial(soup_server_message_get_uri(msg), G_URI_HIDE_PASSWORD));
    std::fprintf(stderr, "%s %s -> %u\n", soup_server_message_get_method(msg), uri.get(), status);
}

// Whether the request's Cookie field holds a cookie of that name.
bool sentCookie(SoupServerMessage* msg, const char* name) {
    const char* header = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Cookie");
    if (!header) return false;
    // Splits "a=1; b=2" into a table keyed by name; only the name is looked up, so the cookie's
    // value plays no part. The table has to go back through libsoup's own free function.
    GHashTable* cookies = soup_header_parse_semi_param_list(header);
    const bool found = g_hash_table_contains(cookies, name);
    soup_header_free_param_list(cookies);
    return found;
}

// One streamed body: the next chunk goes out when the last one was written.
struct Stream {
    guint64 size = 0;
    guint64 sent = 0;
    // Number of body bytes after which to cut the connection; empty means send everything.
    std::optional<guint64> drop;
};

// Runs once after the headers and again after each written chunk. With size 600000 it appends
// 262144, 262144 and 75712 bytes, and the fourth call completes the body. With drop 300000 as
// well, it appends 262144 and 37856, and the third call closes the connection. libsoup pauses a
// message that has no chunk ready, so each path that leaves the connection open must unpause it or
// the download would hang.
void writeNext(SoupServerMessage* msg, gpointer data) {
    auto* stream = static_cast<Stream*>(data);
    SoupMessageBody* body = soup_server_message_get_response_body(msg);
    if (stream->drop && stream->sent >= *stream->drop) {
        // Gone mid-body: the client sees fewer bytes than announced.
        GIOStream* connection = soup_server_message_steal_connection(msg);
        // Stealing hands over a reference, so the connection is both closed and released here.
        if (connection) {
            g_io_stream_close(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        return;
    }
    if (stream->sent >= stream->size) {
        soup_message_body_complete(body);
        soup_server_message_unpause(msg);
        return;
    }
    guint64 count = std::min<guint64>(kChunkBytes, stream->size - stream->sent);
    if (stream->drop) count = std::min<guint64>(count, *stream->drop - stream->sent);
    soup_message_body_append(body, SOUP_MEMORY_STATIC, filler().data(), count);
    stream->sent += count;
    soup_server_message_unpause(msg);
}

void onDownload(SoupServer*, SoupServerMessage* msg, const char*, GHashTable* query, gpointer) {
    // A usable status comes before all other parameters. It is clamped to three digits in the HTTP
    // range: 42 becomes 100 and 700 becomes 599. Text that is not a number is ignored and the
    // request goes on as a normal download.
    if (const auto status = number(queryValue(query, "status"))) {
        const guint code = static_cast<guint>(std::clamp<guint64>(*status, 100, 599));
        plain(msg, code, "status as asked\n");
        logRequest(msg, code);
        return;
    }
    if (const char* cookie = queryValue(query, "require-cookie"); cookie && !sentCookie(msg, cookie)) {
        plain(msg, SOUP_STATUS_FORBIDDEN, "sign in first\n");
        logRequest(msg, SOUP_STATUS_FORBIDDEN);
        return;
    }
    const bool image = queryValue(query, "image") != nullptr;
    // With image set, the size is the picture's own and any size parameter is ignored.
    const auto size = image ? std::optional<guint64>(sizeof kImage) : number(queryValue(query, "size"));
    if (!size) {
        plain(msg, SOUP_STATUS_BAD_REQUEST, "expected ?size=N\n");
        logRequest(msg, SOUP_STATUS_BAD_REQUEST);
        return;
    }
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    const char* type = queryValue(query, "type");
    soup_message_headers_replace(headers, "Content-Type", type ? type : "application/octet-stream");
    if (const char* disposition = queryValue(query, "disposition")) {
        soup_message_headers_replace(headers, "Content-Disposition", disposition);
    } else if (const char* name = queryValue(query, "name")) {
        const std::string value = std::string("attachment; filename=\"") + name + "\"";
        soup_message_headers_replace(headers, "Content-Disposition", value.c_str());
    }
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CONTENT_LENGTH);
    // The full size is announced even when drop is given; that is what lets the client notice the
    // body was cut short.
    soup_message_headers_set_content_length(headers, static_cast<goffset>(*size));
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    if (image) {
        soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_STATIC, kImage, sizeof kImage);
        logRequest(msg, SOUP_STATUS_OK);
        return;
    }

    auto* stream = new Stream{*size, 0, number(queryValue(query, "drop"))};
    // Lets libsoup discard each chunk once it is written instead of gathering the whole body in
    // memory.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);
    // The first signal starts the stream and the second keeps it going. A size of 0 also works:
    // the call after the headers finds nothing left to send and completes the body at once.
    g_signal_connect(msg, "wrote-headers", G_CALLBACK(writeNext), stream);
    g_signal_connect(msg, "wrote-chunk", G_CALLBACK(writeNext), stream);
    // Freed with the message: one whose connection was taken away mid-body never finishes.
    g_object_set_data_full(
        G_OBJECT(msg), "vantorell-stream", stream, +[](gpointer data) { delete static_cast<Stream*>(data); });
    logRequest(msg, SOUP_STATUS_OK);
}

void onEcho(SoupServer*, SoupServerMessage* msg, const char*, GHashTable* query, gpointer) {
    SoupMessageBody* requestBody = soup_server_message_get_request_body(msg);
    // Tested on the stored length before flattening, so an oversized body is not joined into one
    // buffer first.
    if (requestBody->length > kMaxEchoBodyBytes) {
        plain(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, "body too large\n");
        logRequest(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE);
        return;
    }
    const GBytesPtr bytes(soup_message_body_flatten(requestBody));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    const std::string body(data ? data : "", size);
    const std::string method = soup_server_message_get_method(msg);

    GUri* uri = soup_server_message_get_uri(msg);
    std::string target = g_uri_get_path(uri);
    if (const char* rawQuery = g_uri_get_query(uri)) target += std::string("?") + rawQuery;
    // An array of [name, value] pairs rather than an object, so repeated header fields and their
    // order survive.
    nlohmann::json headers = nlohmann::json::array();
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, soup_server_message_get_request_headers(msg));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) headers.push_back({name, value});
    const nlohmann::json echo = {{"method", method}, {"target", target}, {"headers", headers}, {"body", body}};
    // The replace handler turns invalid UTF-8 into the replacement character. The default one
    // would throw, and the request's bytes may be anything.
    const std::string text = echo.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    // Before the answer goes out: a client that has the file can count on the line.
    printReport("echo " + method + " " + body);
    SoupMessageHeaders* responseHeaders = soup_server_message_get_response_headers(msg);
    const char* fileName = queryValue(query, "name");
    // The table only borrows its strings, so it has no free functions and must be used before the
    // query goes away. libsoup builds the header from it, with any quoting or encoding the file
    // name needs, before it is destroyed.
    GHashTable* params = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(params, const_cast<char*>("filename"), const_cast<char*>(fileName ? fileName : "echo.json"));
    soup_message_headers_set_content_disposition(responseHeaders, "attachment", params);
    g_hash_table_destroy(params);
    soup_message_headers_replace(responseHeaders, "Cache-Control", "no-store");
    soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, text.data(), text.size());
    logRequest(msg, SOUP_STATUS_OK);
}

void onRedirect(SoupServer*, SoupServerMessage* msg, const char*, GHashTable* query, gpointer) {
    const char* to = queryValue(query, "to");
    const std::string_view target = to ? to : "";
    const bool local = !target.empty() && target.front() == '/' && (target.size() == 1 || target[1] != '/');
    // An http: URL without a host names no server at all: a redirect that
    // leads nowhere, never one to another site.
    const bool hostless = target.rfind("http:", 0) == 0 && target.substr(5, 2) != "//";
    if (!local && !hostless && target.rfind("file:", 0) != 0) {
        plain(msg, SOUP_STATUS_BAD_REQUEST,
              "to must be a path on this server, a file: URL or an http: URL without a host\n");
        logRequest(msg, SOUP_STATUS_BAD_REQUEST);
        return;
    }
    // to cannot be null here: a missing parameter became an empty target, which fails all three
    // tests above.
    soup_server_message_set_redirect(msg, SOUP_STATUS_FOUND, to);
    logRequest(msg, SOUP_STATUS_FOUND);
}

}  // namespace

void addDownloadEndpoints(SoupServer* server) {
    soup_server_add_handler(server, "/__download", onDownload, nullptr, nullptr);
    soup_server_add_handler(server, "/__redirect", onRedirect, nullptr, nullptr);
    soup_server_add_handler(server, "/__echo", onEcho, nullptr, nullptr);
}

}  // namespace demo
