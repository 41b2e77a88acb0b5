/*
 * Gathers what background running needs from this run: a command that starts the same program
 * again, and the identity for its autostart entry. The data dir goes into both, so that a run with
 * its own data dir is started again on that same data.
 */
#include "platform/linux/app/background_running_setup.h"

#include "platform/linux/base/gobject_ptr.h"
#include "platform/linux/desktop/link_hand_over.h"

namespace linuxrt {
namespace {

// The program as the kernel started it; its name on the PATH when that cannot be read.
std::string programPath() {
    GCharPtr path(g_file_read_link("/proc/self/exe", nullptr));
    // Only an absolute path is taken, since a relative one would depend on the folder the command
    // is later started from.
    if (path && g_path_is_absolute(path.get())) return path.get();
    const char* name = g_get_prgname() ? g_get_prgname() : "vantorell-app";
    GCharPtr found(g_find_program_in_path(name));
    return found ? std::string(found.get()) : std::string(name);
}

}  // namespace

std::vector<std::string> backgroundCommand(const RunOptions& options) {
    std::vector<std::string> command{programPath(), "--background"};
    // The data dir is the only option carried over; the others of this run are dropped.
    if (options.dataDir) {
        command.emplace_back("--data-dir");
        command.push_back(*options.dataDir);
    }
    return command;
}

std::unique_ptr<BackgroundRunning> makeBackgroundRunning(GApplication* app, const AppIdentity& identity,
                                                         const RunOptions& options, platform::UserDefaults& defaults,
                                                         platform::Log& log) {
    // A run that takes a screenshot gets no background running, so callers must expect null.
    if (options.screenshotPath) return nullptr;
    AutostartIdentity autostart{instanceApplicationId(identity.applicationId, options.dataDir), identity.title,
                                identity.applicationId};
    return std::make_unique<BackgroundRunning>(
        defaults, log, std::move(autostart), backgroundCommand(options),
        GObjectPtr<GDBusConnection>::retain(g_application_get_dbus_connection(app)));
}

}  // namespace linuxrt
