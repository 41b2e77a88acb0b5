/*
 * Turns a window's GTK signals into application-state notifications. Focus changes go through one
 * path, which posts on the loss of focus. Map, unmap and the surface's minimized state meet in
 * another, where visible means mapped and not minimized. The surface exists only while the window
 * is realized, so its watch is set up and dropped with it.
 */
#include "linux/ui/application_state_notifications.h"

namespace linuxrt {

ApplicationStateNotifications::ApplicationStateNotifications(GtkWindow* window, platform::NotificationCenter& center,
                                                             const void* sender)
    : center_(center), sender_(sender), wasActive_(gtk_window_is_active(window)) {
    connections_.push_back(connectSignal<void(GtkWindow*, GParamSpec*)>(
        window, "notify::is-active", [this](GtkWindow* w, GParamSpec*) { activeChanged(w); }));
    connections_.push_back(
        connectSignal<void(GtkWidget*)>(window, "map", [this](GtkWidget*) { visibilityChanged(true, minimized_); }));
    connections_.push_back(
        connectSignal<void(GtkWidget*)>(window, "unmap", [this](GtkWidget*) { visibilityChanged(false, minimized_); }));
    // The toplevel surface, which carries the minimized state, exists from realize on.
    connections_.push_back(
        connectSignal<void(GtkWidget*)>(window, "realize", [this](GtkWidget* w) { watchToplevel(GTK_WINDOW(w)); }));
    connections_.push_back(
        connectSignal<void(GtkWidget*)>(window, "unrealize", [this](GtkWidget*) { toplevelState_.disconnect(); }));
    // A window realized before this point will not emit realize for its present surface.
    if (gtk_widget_get_realized(GTK_WIDGET(window))) watchToplevel(window);
}

void ApplicationStateNotifications::activeChanged(GtkWindow* window) {
    const bool active = gtk_window_is_active(window);
    // The signal also comes when focus is gained; only a change from active to inactive posts.
    const bool resigned = wasActive_ && !active;
    wasActive_ = active;
    if (resigned) center_.postNotificationName(platform::kApplicationWillResignActiveNotification, sender_);
}

void ApplicationStateNotifications::watchToplevel(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!GDK_IS_TOPLEVEL(surface)) return;
    // Stored without posting: realize precedes map, so the map handler passes this value on when
    // it judges visibility.
    minimized_ = gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED;
    toplevelState_ =
        connectSignal<void(GdkSurface*, GParamSpec*)>(surface, "notify::state", [this](GdkSurface* s, GParamSpec*) {
            visibilityChanged(mapped_, gdk_toplevel_get_state(GDK_TOPLEVEL(s)) & GDK_TOPLEVEL_STATE_MINIMIZED);
        });
}

void ApplicationStateNotifications::visibilityChanged(bool mapped, bool minimized) {
    // Taken before the fields are overwritten, so that only a change from hidden to visible
    // counts. First map: false to true, nothing posted, hasBeenShown_ set. Minimize: true to
    // false, nothing. Restore: false to true, posted.
    const bool wasVisible = mapped_ && !minimized_;
    mapped_ = mapped;
    minimized_ = minimized;
    const bool visible = mapped_ && !minimized_;
    if (visible && !wasVisible) {
        if (hasBeenShown_) center_.postNotificationName(platform::kApplicationWillEnterForegroundNotification, sender_);
        hasBeenShown_ = true;
    }
}

}  // namespace linuxrt
