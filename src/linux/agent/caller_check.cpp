#include "linux/agent/caller_check.h"

#include <climits>
#include <cstdlib>
#include <string_view>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

constexpr int kCallTimeoutMs = 2000;
// What the kernel adds to a process's executable that was replaced or removed
// since it started (an upgrade while the window runs).
constexpr std::string_view kDeleted = " (deleted)";

std::optional<guint32> processOf(GDBusConnection* bus, const char* sender) {
    GUniquePtr<GVariant> reply(g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
        g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
    if (!reply) return std::nullopt;
    guint32 pid = 0;
    g_variant_get(reply.get(), "(u)", &pid);
    return pid;
}

}  // namespace

std::string resolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::optional<std::string> whyCallerIsNot(GDBusConnection* bus, const char* sender, const std::string& program) {
    if (!bus || !sender) return "the caller is not named";
    const auto pid = processOf(bus, sender);
    if (!pid) return "the bus does not name the caller's process";
    GCharPtr executable(g_file_read_link(("/proc/" + std::to_string(*pid) + "/exe").c_str(), nullptr));
    if (!executable) return "the caller's program cannot be read";
    std::string_view path = executable.get();
    if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    if (path != program) return "the caller is not the app's window";
    return std::nullopt;
}

}  // namespace linuxrt
