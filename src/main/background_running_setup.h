#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

#include "linux/desktop/background_running.h"
#include "main/linux_application.h"
#include "main/run_options.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace linuxrt {

// The run's "Run in background" setting, for the composition root: started
// at login with the run's options (loginCommand), the
// instance's own autostart entry (instanceApplicationId), named and drawn as
// the app is, the desktop's portal on `app`'s session bus (none without one).
// A screenshot run, a one-off, has none: empty.
std::unique_ptr<BackgroundRunning> makeBackgroundRunning(GApplication* app, const AppIdentity& identity,
                                                         const RunOptions& options, platform::UserDefaults& defaults,
                                                         platform::Log& log);

}  // namespace linuxrt
