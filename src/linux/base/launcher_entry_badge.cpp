/*
 * Publishes an application's badge count as a D-Bus signal on the connection given at
 * construction; each `show` builds a fresh property dictionary and emits it without waiting for a
 * reply.
 */
#include "linux/base/launcher_entry_badge.h"

namespace linuxrt {
namespace {
constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";
constexpr const char* kObjectPath = "/kr/vantorell/App/LauncherEntry";
}  // namespace

LauncherEntryBadge::LauncherEntryBadge(GObjectPtr<GDBusConnection> sessionBus, std::string desktopFileId)
    : bus_(std::move(sessionBus)), appURI_("application://" + std::move(desktopFileId)) {}

void LauncherEntryBadge::show(int count) {
    if (!bus_) return;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
    // Zero or a negative count is sent with visibility off, so `show(0)` hides the badge while
    // `show(3)` sends 3 and true.
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
    GErrorOut error;
    // A broadcast: no destination, whoever shows launcher entries listens.
    if (!g_dbus_connection_emit_signal(bus_.get(), nullptr, kObjectPath, kInterface, "Update",
                                       g_variant_new("(sa{sv})", appURI_.c_str(), &properties), error.out())) {
        // A failed emission is only logged; the caller isn't told.
        g_warning("launcher entry update not sent: %s", error.message());
    }
}

}  // namespace linuxrt
