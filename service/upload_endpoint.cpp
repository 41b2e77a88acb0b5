/*
 * Reads a multipart form and answers with a JSON list describing the files in it. onUpload turns
 * away the wrong method, an oversized body and a body that is not multipart, in that order, then
 * walks the parts and keeps only their metadata. Each path ends in answer, which also logs the
 * status. No state is kept between requests.
 */
#include "upload_endpoint.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "glib_handles.h"

namespace demo {
namespace {

// Photos from a phone fit. (libsoup has read the whole body by the time the
// handler runs; this is a loopback demo, not a public upload service.)
constexpr goffset kMaxBodyBytes = 32 * 1024 * 1024;

struct MultipartFree {
    void operator()(SoupMultipart* multipart) const { soup_multipart_free(multipart); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

// The text is copied into the message, since callers pass temporaries that are gone once this
// returns.
void answer(SoupServerMessage* msg, guint status, const std::string& type, const std::string& text) {
    soup_server_message_set_status(msg, status, nullptr);
    soup_server_message_set_response(msg, type.c_str(), SOUP_MEMORY_COPY, text.data(), text.size());
    std::fprintf(stderr, "POST /__upload -> %u\n", status);
}

void onUpload(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
    if (std::string(soup_server_message_get_method(msg)) != "POST") {
        answer(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "text/plain; charset=utf-8", "POST a form\n");
        return;
    }
    SoupMessageBody* requestBody = soup_server_message_get_request_body(msg);
    // Tested before flattening, so an oversized body is not joined into one block first. Exactly
    // 33554432 bytes still pass.
    if (requestBody->length > kMaxBodyBytes) {
        answer(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, "text/plain; charset=utf-8", "too large\n");
        return;
    }
    const GBytesPtr body(soup_message_body_flatten(requestBody));
    const std::unique_ptr<SoupMultipart, MultipartFree> multipart(
        soup_multipart_new_from_message(soup_server_message_get_request_headers(msg), body.get()));
    if (!multipart) {
        answer(msg, SOUP_STATUS_BAD_REQUEST, "text/plain; charset=utf-8", "not a multipart/form-data body\n");
        return;
    }
    // Starts as an explicit array so that a form without files answers [] and not null.
    nlohmann::json received = nlohmann::json::array();
    for (int i = 0; i < soup_multipart_get_length(multipart.get()); ++i) {
        SoupMessageHeaders* headers = nullptr;
        GBytes* part = nullptr;
        // The headers and the part stay owned by the multipart object, so they are not freed here.
        if (!soup_multipart_get_part(multipart.get(), i, &headers, &part)) continue;
        char* disposition = nullptr;
        GHashTable* rawParams = nullptr;
        if (!soup_message_headers_get_content_disposition(headers, &disposition, &rawParams)) continue;
        // The disposition and its parameter table, by contrast, belong to the caller. They are
        // wrapped before the next early exit, so skipping a plain form value frees them as well.
        const GCharPtr ownedDisposition(disposition);
        const std::unique_ptr<GHashTable, HashTableUnref> params(rawParams);
        const auto* fileName = static_cast<const char*>(g_hash_table_lookup(params.get(), "filename"));
        if (!fileName) continue;  // a plain form value, not a file
        const auto* field = static_cast<const char*>(g_hash_table_lookup(params.get(), "name"));
        const char* type = soup_message_headers_get_content_type(headers, nullptr);
        // A missing field name or content type becomes an empty string, so each entry has the same
        // four keys. The size counts the bytes of this part's body alone, not its headers.
        received.push_back({{"field", field ? field : ""},
                            {"name", fileName},
                            {"type", type ? type : ""},
                            {"size", g_bytes_get_size(part)}});
    }
    answer(msg, SOUP_STATUS_OK, "application/json", received.dump());
}

}  // namespace

void addUploadEndpoint(SoupServer* server) { soup_server_add_handler(server, "/__upload", onUpload, nullptr, nullptr); }

}  // namespace demo
