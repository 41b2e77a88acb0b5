#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "platform/linux/base/gobject_ptr.h"
#include "platform/linux/base/gobject_weak_ptr.h"
#include "platform/linux/base/signal_connection.h"
#include "platform/linux/ui/web_permissions.h"

namespace linuxrt {

// The app's Preferences ("app.preferences", Ctrl+comma): one row per
// permission kind where the member changes the remembered answer to Ask,
// Allow or Deny. A change holds from the next request on (and, for
// notifications, from the next page process on).
class PermissionPreferences {
public:
    static constexpr const char* kAction = "preferences";

    PermissionPreferences(GtkApplication* application, WebPermissions& permissions);
    ~PermissionPreferences();
    PermissionPreferences(const PermissionPreferences&) = delete;
    PermissionPreferences& operator=(const PermissionPreferences&) = delete;

private:
    static void activated(GSimpleAction* action, GVariant* parameter, gpointer self);
    void present();

    GtkApplication* application_;  // the run's, which outlives every object of it
    WebPermissions& permissions_;
    GObjectPtr<GSimpleAction> action_;
    // The window while it is open; one at a time.
    GObjectWeakPtr<GtkWidget> window_;
    SignalConnection windowDestroyed_;
    std::vector<SignalConnection> rowChanges_;
};

}  // namespace linuxrt
