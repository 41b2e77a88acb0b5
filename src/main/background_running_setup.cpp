/*
 * Gathers what starting at login needs from the run's options: the command, the identity of the
 * autostart entry and the bus connection. A screenshot run gets null, which callers must check
 * for.
 */
#include "main/background_running_setup.h"

#include "linux/base/gobject_ptr.h"
#include "linux/base/instance_application_id.h"
#include "linux/base/program_directory.h"
#include "main/agent_command.h"

namespace linuxrt {

std::unique_ptr<BackgroundRunning> makeBackgroundRunning(GApplication* app, const AppIdentity& identity,
                                                         const RunOptions& options, platform::UserDefaults& defaults,
                                                         platform::Log& log) {
    if (options.screenshotPath) return nullptr;
    bool passwordLeftOut = false;
    auto command = loginCommand(options, programDirectory().value_or("."), passwordLeftOut);
    // The log tells that the list was left out without quoting it, so a password does not end up
    // there either.
    if (passwordLeftOut) {
        log.write(
            "background: the push brokers of this run may hold a user or password, which the login entry leaves out; "
            "at login the app uses the built-in ones");
    }
    AutostartIdentity autostart{instanceApplicationId(identity.applicationId, options.dataDir), identity.title,
                                identity.applicationId};
    // The application must be registered by now, since it has no bus connection to give before
    // that.
    return std::make_unique<BackgroundRunning>(
        defaults, log, std::move(autostart), std::move(command),
        GObjectPtr<GDBusConnection>::retain(g_application_get_dbus_connection(app)));
}

}  // namespace linuxrt
