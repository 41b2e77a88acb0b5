/*
 * Turns an HTTP query into one MQTT message and reports the broker's verdict as the HTTP status.
 * onPush checks the query and settles the payload, publish runs a whole client session for that
 * one message, and answer writes the reply. No connection is kept between requests; the one thing
 * they share is the broker address, which addPushEndpoint hands to the server and onPush reads
 * back through its user data. LoopbackBroker::parse is where an address is limited to loopback
 * hosts.
 */
#include "push_endpoint.h"

#include <mosquitto.h>

#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "glib_handles.h"

namespace demo {
namespace {

constexpr auto kPublishTimeout = std::chrono::seconds(5);

struct MosquittoDestroy {
    void operator()(mosquitto* mosq) const { mosquitto_destroy(mosq); }
};
using MosquittoPtr = std::unique_ptr<mosquitto, MosquittoDestroy>;

struct GUriUnref {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

// The returned text belongs to the query table, so callers copy it if they keep it. Null means the
// key is missing, or the request had no query at all.
const char* queryValue(GHashTable* query, const char* key) {
    return query ? static_cast<const char*>(g_hash_table_lookup(query, key)) : nullptr;
}

void answer(SoupServerMessage* msg, guint status, std::string_view text) {
    soup_server_message_set_status(msg, status, nullptr);
    soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
}

// Publishes and waits for the broker's acknowledgement. The demo service is
// a loopback fixture: a short blocking exchange with a loopback broker is fine here.
std::optional<std::string> publish(const LoopbackBroker& broker, const std::string& topic, const std::string& payload) {
    // The library must be initialised before any other call to it, and once per process is enough,
    // however many requests come.
    static std::once_flag init;
    std::call_once(init, [] { mosquitto_lib_init(); });
    // Declared before the client, so it outlives the client that holds its address.
    struct Published {
        bool done = false;
    } published;
    // Without a client id the library needs a clean session and makes up an id itself.
    MosquittoPtr mosq(mosquitto_new(nullptr, true, &published));
    if (!mosq) return "cannot make an MQTT client";
    // At QoS 1 this callback runs when the broker's acknowledgement arrives, not when the message
    // is sent. It is called from inside mosquitto_loop on this thread, so a plain bool is enough.
    mosquitto_publish_callback_set(mosq.get(),
                                   [](mosquitto*, void* data, int) { static_cast<Published*>(data)->done = true; });
    int rc = mosquitto_connect(mosq.get(), broker.host.c_str(), broker.port, 10);
    if (rc != MOSQ_ERR_SUCCESS) return std::string("cannot connect: ") + mosquitto_strerror(rc);
    rc = mosquitto_publish(mosq.get(), nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                           false);
    if (rc != MOSQ_ERR_SUCCESS) return std::string("cannot publish: ") + mosquitto_strerror(rc);
    const auto deadline = std::chrono::steady_clock::now() + kPublishTimeout;
    // No network thread is started, so these calls do the sending and receiving. Each waits up to
    // 100 ms, which lets the deadline be looked at between turns.
    while (!published.done && std::chrono::steady_clock::now() < deadline) {
        rc = mosquitto_loop(mosq.get(), 100, 1);
        if (rc != MOSQ_ERR_SUCCESS) return std::string("connection lost: ") + mosquitto_strerror(rc);
    }
    mosquitto_disconnect(mosq.get());
    if (!published.done) return std::string("the broker did not acknowledge");
    // An empty result means success; text is the reason for a failure.
    return std::nullopt;
}

void onPush(SoupServer*, SoupServerMessage* msg, const char*, GHashTable* query, gpointer data) {
    const auto& broker = *static_cast<const LoopbackBroker*>(data);
    const char* topic = queryValue(query, "topic");
    // The topic is checked before any connection is made, so a bad request gets 400 and does not
    // depend on the broker.
    if (!topic || !*topic || mosquitto_pub_topic_check(topic) != MOSQ_ERR_SUCCESS) {
        answer(msg, SOUP_STATUS_BAD_REQUEST, "topic= must name a topic (no wildcards)\n");
        return;
    }
    std::string payload;
    if (const char* raw = queryValue(query, "payload")) {
        payload = raw;
    } else {
        const char* title = queryValue(query, "title");
        const char* body = queryValue(query, "body");
        if (!title || !body) {
            answer(msg, SOUP_STATUS_BAD_REQUEST, "title= and body= are needed (or payload=)\n");
            return;
        }
        // Building the JSON through the library escapes quotes and line breaks in the title and
        // body.
        nlohmann::json message{{"title", title}, {"body", body}};
        if (const char* link = queryValue(query, "link"); link && *link) message["link"] = link;
        if (const char* badge = queryValue(query, "badge"); badge && *badge) {
            int value = 0;
            const std::string_view text(badge);
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            // Both tests are needed: "12abc" parses as 12 without an error but stops at the "a",
            // while a number too big for int sets ec.
            if (ec != std::errc() || end != text.data() + text.size()) {
                answer(msg, SOUP_STATUS_BAD_REQUEST, "badge= must be a whole number\n");
                return;
            }
            message["badge"] = value;
        }
        payload = message.dump();
    }
    if (const auto failure = publish(broker, topic, payload)) {
        answer(msg, SOUP_STATUS_BAD_GATEWAY, *failure + "\n");
        return;
    }
    answer(msg, SOUP_STATUS_OK, "published\n");
}

}  // namespace

std::optional<LoopbackBroker> LoopbackBroker::parse(const std::string& url, std::string& error) {
    std::unique_ptr<GUri, GUriUnref> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri || g_strcmp0(g_uri_get_scheme(uri.get()), "mqtt") != 0 || !g_uri_get_host(uri.get())) {
        error = "the push broker must be an mqtt:// URL";
        return std::nullopt;
    }
    const std::string host = g_uri_get_host(uri.get());
    if (host != "127.0.0.1" && host != "localhost" && host != "::1") {
        error = "the push broker must be on the loopback interface";
        return std::nullopt;
    }
    const int port = g_uri_get_port(uri.get());
    return LoopbackBroker{host, port > 0 ? port : 1883};
}

void addPushEndpoint(SoupServer* server, LoopbackBroker broker) {
    // The handler outlives this call, so it gets a heap copy; the server frees it through the
    // destroy callback when the handler goes.
    auto* kept = new LoopbackBroker(std::move(broker));
    soup_server_add_handler(server, "/__push", onPush, kept,
                            [](gpointer data) { delete static_cast<LoopbackBroker*>(data); });
}

}  // namespace demo
