#include "linux/engine/load_failure.h"

#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <string_view>

namespace linuxrt {
namespace {

bool inDomain(const platform::Error& error, GQuark domain) {
    return error.domain == std::string_view(g_quark_to_string(domain));
}

// A failure that, without a network, says no more than that there is none.
std::optional<LoadFailure> unlessOffline(LoadFailure failure, bool networkAvailable) {
    return networkAvailable ? failure : LoadFailure::offline;
}

}  // namespace

std::optional<LoadFailure> loadFailureOf(const platform::Error& error, bool networkAvailable) {
    if (inDomain(error, WEBKIT_NETWORK_ERROR)) {
        switch (error.code) {
            case WEBKIT_NETWORK_ERROR_TRANSPORT:
            case WEBKIT_NETWORK_ERROR_FAILED: return unlessOffline(LoadFailure::other, networkAvailable);
            // Cancelled, or an address that is not on the network at all.
            default: return std::nullopt;
        }
    }
    if (inDomain(error, G_RESOLVER_ERROR)) return unlessOffline(LoadFailure::nameNotFound, networkAvailable);
    if (inDomain(error, G_TLS_ERROR)) return LoadFailure::insecure;
    // The server answered something that is not HTTP, or redirects without end.
    if (inDomain(error, SOUP_SESSION_ERROR)) return unlessOffline(LoadFailure::other, networkAvailable);
    if (inDomain(error, G_IO_ERROR)) {
        switch (error.code) {
            case G_IO_ERROR_CANCELLED: return std::nullopt;
            case G_IO_ERROR_HOST_NOT_FOUND: return unlessOffline(LoadFailure::nameNotFound, networkAvailable);
            // The host answered: whatever the desktop says, there is a network.
            case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::unreachable;
            case G_IO_ERROR_NETWORK_UNREACHABLE:
            case G_IO_ERROR_HOST_UNREACHABLE: return unlessOffline(LoadFailure::unreachable, networkAvailable);
            case G_IO_ERROR_TIMED_OUT: return unlessOffline(LoadFailure::timedOut, networkAvailable);
            default: return unlessOffline(LoadFailure::other, networkAvailable);
        }
    }
    // Policy and media errors: the app or the engine chose not to show the page this way.
    return std::nullopt;
}

const char* describe(LoadFailure failure) {
    switch (failure) {
        case LoadFailure::offline: return "offline";
        case LoadFailure::nameNotFound: return "name not found";
        case LoadFailure::unreachable: return "unreachable";
        case LoadFailure::timedOut: return "timed out";
        case LoadFailure::insecure: return "TLS failure";
        case LoadFailure::webProcessEnded: return "web process ended";
        case LoadFailure::other: break;
    }
    return "connection failed";
}

}  // namespace linuxrt
