#pragma once

#include <gtk/gtk.h>

#include <string>

#include "linux/base/gobject_ptr.h"
#include "linux/base/gobject_weak_ptr.h"
#include "linux/base/signal_connection.h"

namespace linuxrt {

// What the About window tells of the app.
struct AboutInfo {
    std::string name;           // as the desktop entry names the app
    std::string version;        // the build's
    std::string applicationId;  // names its icon
    std::string website;        // the service's site
};

// "app.about": libadwaita's About window over the app's window, with the
// app's name, icon, version, licence (the metainfo's: proprietary, so said
// in words) and the service's site. One at a time; it closes with the window.
class AboutWindow {
public:
    static constexpr const char* kAction = "about";

    AboutWindow(GtkApplication* application, AboutInfo info);
    ~AboutWindow();
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;

    // Shows the window (the action's activation); the one already shown comes forward.
    void present();

private:
    GtkApplication* application_;  // the run's, which outlives every object of it
    const AboutInfo info_;
    GObjectPtr<GSimpleAction> action_;
    SignalConnection activated_;
    // GTK owns a toplevel until it is closed; see PermissionPreferences.
    GObjectWeakPtr<GtkWidget> window_;
};

}  // namespace linuxrt
