#pragma once

#include <gtk/gtk.h>

#include "linux/base/gobject_weak_ptr.h"
#include "linux/base/signal_connection.h"
#include "linux/desktop/background_running.h"

namespace linuxrt {

// Preferences' "Background" group: the "Run in background" switch, which
// is the member's setting, and under its title what it does or, once the
// desktop has refused, that the desktop does not let it.
class BackgroundPreferencesGroup {
public:
    explicit BackgroundPreferencesGroup(BackgroundRunning& background);
    ~BackgroundPreferencesGroup();
    BackgroundPreferencesGroup(const BackgroundPreferencesGroup&) = delete;
    BackgroundPreferencesGroup& operator=(const BackgroundPreferencesGroup&) = delete;

    // The group, floating until a page takes it.
    GtkWidget* widget() const { return group_; }

private:
    void update();

    BackgroundRunning& background_;
    GtkWidget* group_;
    GObjectWeakPtr<GtkWidget> row_;
    GObjectWeakPtr<GtkWidget> switch_;
    SignalConnection switched_;
    int observer_ = 0;
};

}  // namespace linuxrt
