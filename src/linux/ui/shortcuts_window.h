#pragma once

#include <gtk/gtk.h>

#include "linux/base/gobject_weak_ptr.h"

namespace linuxrt {

// The window that lists the app's keys ("win.show-help-overlay", Ctrl+?):
// a libadwaita preferences window, which narrows to a phone's screen and
// scrolls, where the toolkit's shortcuts window lays its groups out in
// columns wider than one. A key that belongs to an action is read from the
// application's accelerators when the window opens; the find bar's own keys
// are written here. Escape closes it.
class ShortcutsWindow {
public:
    ShortcutsWindow() = default;
    ~ShortcutsWindow();
    ShortcutsWindow(const ShortcutsWindow&) = delete;
    ShortcutsWindow& operator=(const ShortcutsWindow&) = delete;

    // Over `parent`; the one already shown comes forward.
    void present(GtkApplication* application, GtkWindow* parent);

private:
    // GTK owns a toplevel until it is closed; see PermissionPreferences.
    GObjectWeakPtr<GtkWidget> window_;
};

}  // namespace linuxrt
