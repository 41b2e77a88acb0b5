/*
 * Registers an application action whose activation builds and shows the About window, or raises
 * the one already open. The window is held only weakly, so closing it empties the pointer and the
 * next activation builds a fresh one from the same stored info. The destructor withdraws the
 * action before it destroys a window still open.
 */
#include "linux/ui/about_window.h"

#include <adwaita.h>
#include <glib/gi18n.h>

#include <utility>

namespace linuxrt {

AboutWindow::AboutWindow(GtkApplication* application, AboutInfo info)
    : application_(application),
      info_(std::move(info)),
      action_(GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kAction, nullptr))) {
    activated_ = connectSignal<void(GSimpleAction*, GVariant*)>(action_.get(), "activate",
                                                                [this](GSimpleAction*, GVariant*) { present(); });
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action_.get()));
}

AboutWindow::~AboutWindow() {
    g_action_map_remove_action(G_ACTION_MAP(application_), kAction);
    // The handler captures this, and others may still hold a reference to the action, so it must
    // not outlive the object.
    activated_.disconnect();
    if (auto window = window_.lock()) gtk_window_destroy(GTK_WINDOW(window.get()));
}

void AboutWindow::present() {
    if (auto shown = window_.lock()) {
        gtk_window_present(GTK_WINDOW(shown.get()));
        return;
    }
    GtkWidget* window = adw_about_window_new();
    window_.reset(window);
    auto* about = ADW_ABOUT_WINDOW(window);
    adw_about_window_set_application_name(about, info_.name.c_str());
    adw_about_window_set_application_icon(about, info_.applicationId.c_str());
    adw_about_window_set_version(about, info_.version.c_str());
    adw_about_window_set_developer_name(about, info_.name.c_str());
    if (!info_.website.empty()) adw_about_window_set_website(about, info_.website.c_str());
    // The metainfo's licence is LicenseRef-proprietary, which the toolkit
    // has no name for.
    adw_about_window_set_license_type(about, GTK_LICENSE_CUSTOM);
    adw_about_window_set_license(about, _("This app is proprietary software. All rights reserved."));
    // Asked before the new window is presented, so the parent is a window the app already had.
    // With none, the About window stands alone and is not modal.
    if (GtkWindow* parent = gtk_application_get_active_window(application_)) {
        gtk_window_set_transient_for(GTK_WINDOW(window), parent);
        gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    }
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace linuxrt
