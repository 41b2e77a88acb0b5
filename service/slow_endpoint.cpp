/*
 * Holds a request open for a chosen time and then redirects it. onSlow validates the query, pauses
 * the message and leaves a heap-allocated Held behind with two ways to finish: the timer calls
 * answer, or the disconnect signal calls clientGone. Whichever runs first must cancel the other
 * before deleting the Held, because both carry the same raw pointer.
 */
#include "slow_endpoint.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "glib_handles.h"

namespace demo {
namespace {

constexpr guint kMaxDelayMs = 60000;

const char* queryValue(GHashTable* query, const char* key) {
    return query ? static_cast<const char*>(g_hash_table_lookup(query, key)) : nullptr;
}

// Hides any password in the URL before it goes to the log.
void logRequest(SoupServerMessage* msg, guint status) {
    const GCharPtr uri(g_uri_to_string_partial(soup_server_message_get_uri(msg), G_URI_HIDE_PASSWORD));
    std::fprintf(stderr, "%s %s -> %u\n", soup_server_message_get_method(msg), uri.get(), status);
}

// One answer on hold. It ends either way: answered when the time is up, or
// dropped when the client goes first.
struct Held {
    // An owned reference, which keeps the message alive while it is paused.
    GObjectPtr<SoupServerMessage> msg;
    std::string to;
    guint timer = 0;
    gulong disconnected = 0;
};

// Disconnects the signal first, so a later disconnect cannot reach the deleted Held. The timer
// needs no removal: G_SOURCE_REMOVE ends it.
gboolean answer(gpointer data) {
    auto* held = static_cast<Held*>(data);
    g_signal_handler_disconnect(held->msg.get(), held->disconnected);
    soup_server_message_set_redirect(held->msg.get(), SOUP_STATUS_FOUND, held->to.c_str());
    soup_server_message_unpause(held->msg.get());
    logRequest(held->msg.get(), SOUP_STATUS_FOUND);
    delete held;
    return G_SOURCE_REMOVE;
}

// Removes the timer, which would otherwise fire with a dangling pointer.
void clientGone(SoupServerMessage*, gpointer data) {
    auto* held = static_cast<Held*>(data);
    g_source_remove(held->timer);
    g_signal_handler_disconnect(held->msg.get(), held->disconnected);
    delete held;
}

void onSlow(SoupServer*, SoupServerMessage* msg, const char*, GHashTable* query, gpointer) {
    const char* msText = queryValue(query, "ms");
    const char* to = queryValue(query, "to");
    guint ms = 0;
    const std::string_view msView = msText ? msText : "";
    const auto [end, ec] = std::from_chars(msView.data(), msView.data() + msView.size(), ms);
    const std::string_view target = to ? to : "/";
    // A second slash is refused because "//host/x" would send the browser to another host; "/x"
    // passes, and so does "/" alone.
    const bool local = !target.empty() && target.front() == '/' && (target.size() == 1 || target[1] != '/');
    if (!msText || ec != std::errc() || end != msView.data() + msView.size() || !local) {
        soup_server_message_set_status(msg, SOUP_STATUS_BAD_REQUEST, nullptr);
        constexpr std::string_view text = "expected ?ms=N[&to=/path]\n";
        soup_server_message_set_response(msg, "text/plain; charset=utf-8", SOUP_MEMORY_STATIC, text.data(),
                                         text.size());
        logRequest(msg, SOUP_STATUS_BAD_REQUEST);
        return;
    }
    auto* held = new Held{GObjectPtr<SoupServerMessage>(SOUP_SERVER_MESSAGE(g_object_ref(msg))), std::string(target)};
    held->disconnected = g_signal_connect(msg, "disconnected", G_CALLBACK(clientGone), held);
    // Longer waits are cut, not refused: ms=90000 waits 60000.
    held->timer = g_timeout_add(std::min(ms, kMaxDelayMs), answer, held);
    soup_server_message_pause(msg);
}

}  // namespace

void addSlowEndpoint(SoupServer* server) { soup_server_add_handler(server, "/__slow", onSlow, nullptr, nullptr); }

}  // namespace demo
