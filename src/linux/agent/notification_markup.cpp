#include "linux/agent/notification_markup.h"

#include <string_view>

#include "linux/base/bus_queries.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

constexpr int kCallTimeoutMs = 2000;

// GLib's own choice of where notifications go (GNOTIFICATION_BACKEND, else
// GNOME Shell's interface when it is on the bus, else the freedesktop daemon).
bool glibUsesFreedesktopDaemon(GDBusConnection* bus) {
    if (const char* backend = g_getenv("GNOTIFICATION_BACKEND"); backend && *backend) {
        return std::string_view(backend) == "freedesktop";
    }
    return !nameHasOwner(bus, "org.gtk.Notifications", kCallTimeoutMs);
}

}  // namespace

bool desktopReadsBodyAsMarkup(GDBusConnection* bus) {
    if (!bus || !glibUsesFreedesktopDaemon(bus)) return false;
    GUniquePtr<GVariant> reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
    // A daemon that does not say is taken at its worst.
    if (!reply) return true;
    GUniquePtr<GVariant> capabilities(g_variant_get_child_value(reply.get(), 0));
    for (gsize i = 0; i < g_variant_n_children(capabilities.get()); ++i) {
        const gchar* name = nullptr;
        g_variant_get_child(capabilities.get(), i, "&s", &name);
        if (name && std::string_view(name) == "body-markup") return true;
    }
    return false;
}

std::string escapedAsMarkup(std::string_view text) {
    GCharPtr escaped(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
    return escaped.get();
}

}  // namespace linuxrt
