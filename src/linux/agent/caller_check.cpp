#include "linux/agent/caller_check.h"

#include <climits>
#include <cstdlib>
#include <string_view>

#include "linux/base/bus_queries.h"
#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

constexpr int kCallTimeoutMs = 2000;
// What the kernel adds to a process's executable that was replaced or removed
// since it started (an upgrade while the window runs).
constexpr std::string_view kDeleted = " (deleted)";

}  // namespace

std::string resolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::optional<std::string> whyCallerIsNot(GDBusConnection* bus, const char* sender, const std::string& program) {
    if (!bus || !sender) return "the caller is not named";
    const auto pid = processOfPeer(bus, sender, kCallTimeoutMs);
    if (!pid) return "the bus does not name the caller's process";
    GCharPtr executable(g_file_read_link(("/proc/" + std::to_string(*pid) + "/exe").c_str(), nullptr));
    if (!executable) return "the caller's program cannot be read";
    std::string_view path = executable.get();
    if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    if (path != program) return "the caller is not the app's window";
    return std::nullopt;
}

}  // namespace linuxrt
