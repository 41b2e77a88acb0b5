#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/gobject_weak_ptr.h"
#include "linux/base/signal_connection.h"
#include "linux/desktop/background_running.h"
#include "linux/ui/background_preferences_group.h"
#include "linux/ui/web_permissions.h"

namespace linuxrt {

// The app's Preferences ("app.preferences", Ctrl+comma): with `background`,
// first the "Run in background" switch (BackgroundPreferencesGroup); then one
// row per permission kind where the member changes the remembered answer to
// Ask, Allow or Deny. A change holds from the next request on (and, for
// notifications, from the next page process on).
class PermissionPreferences {
public:
    static constexpr const char* kAction = "preferences";

    // `background`, when given, outlives this object.
    PermissionPreferences(GtkApplication* application, WebPermissions& permissions,
                          BackgroundRunning* background = nullptr);
    ~PermissionPreferences();
    PermissionPreferences(const PermissionPreferences&) = delete;
    PermissionPreferences& operator=(const PermissionPreferences&) = delete;

private:
    static void activated(GSimpleAction* action, GVariant* parameter, gpointer self);
    void present();

    GtkApplication* application_;  // the run's, which outlives every object of it
    WebPermissions& permissions_;
    BackgroundRunning* background_;
    GObjectPtr<GSimpleAction> action_;
    // The window while it is open; one at a time.
    GObjectWeakPtr<GtkWidget> window_;
    SignalConnection windowDestroyed_;
    std::vector<SignalConnection> rowChanges_;
    std::unique_ptr<BackgroundPreferencesGroup> backgroundGroup_;
};

}  // namespace linuxrt
