#include "linux/http/libsoup_proxy_sign_in.h"

namespace linuxrt {
namespace {

void onRestarted(SoupMessage* message, gpointer uri) {
    auto* own = static_cast<GUri*>(uri);
    if (!soup_uri_equal(soup_message_get_uri(message), own)) soup_message_set_uri(message, own);
}

void releaseURI(gpointer uri, GClosure*) { g_uri_unref(static_cast<GUri*>(uri)); }

}  // namespace

void keepURIAcrossProxySignIn(SoupMessage* message) {
    // Held by the handler itself, so the connection needs no owner: it goes with the message.
    g_signal_connect_data(message, "restarted", G_CALLBACK(onRestarted), g_uri_ref(soup_message_get_uri(message)),
                          releaseURI, G_CONNECT_DEFAULT);
}

}  // namespace linuxrt
