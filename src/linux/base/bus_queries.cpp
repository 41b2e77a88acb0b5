/*
 * Asks the message bus daemon about one name and blocks until it replies or the time runs out.
 * Both queries share one helper that returns null for a missing connection, a failed call or a
 * timeout, so callers cannot tell these apart.
 */
#include "linux/base/bus_queries.h"

#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

GUniquePtr<GVariant> askTheBus(GDBusConnection* bus, const char* method, const std::string& name,
                               const GVariantType* replyType, int timeoutMs) {
    if (!bus) return nullptr;
    // GLib checks the reply against the given type and fails the call on a mismatch, so the
    // callers can unpack a reply without checking it.
    return GUniquePtr<GVariant>(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        g_variant_new("(s)", name.c_str()), replyType, G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, nullptr));
}

}  // namespace

bool nameHasOwner(GDBusConnection* bus, const std::string& name, int timeoutMs) {
    const auto reply = askTheBus(bus, "NameHasOwner", name, G_VARIANT_TYPE("(b)"), timeoutMs);
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

std::optional<guint32> processOfPeer(GDBusConnection* bus, const std::string& sender, int timeoutMs) {
    const auto reply = askTheBus(bus, "GetConnectionUnixProcessID", sender, G_VARIANT_TYPE("(u)"), timeoutMs);
    if (!reply) return std::nullopt;
    guint32 pid = 0;
    g_variant_get(reply.get(), "(u)", &pid);
    return pid;
}

}  // namespace linuxrt
