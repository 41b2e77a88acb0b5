/*
 * Shows page notifications on the desktop and routes clicks back to the page. Each one is kept in
 * a map under the engine's id, which also forms its desktop id and travels as the click action's
 * target, so a click or a close finds the same entry. A click leaves the entry in place; closing
 * it, or destroying this object, withdraws it from the desktop.
 */
#include "linux/engine/web_notifications.h"

#include <gtk/gtk.h>

#include <string>

#include "linux/base/callback_guard.h"

namespace linuxrt {
namespace {

// Showing and withdrawing must build the same string: id 7 is "web-7" in both.
std::string desktopId(guint64 id) { return "web-" + std::to_string(id); }

}  // namespace

WebNotifications::WebNotifications(GApplication* application, platform::Log& log)
    : application_(GObjectPtr<GApplication>::retain(application)),
      log_(log),
      action_(GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kClickedAction, G_VARIANT_TYPE_UINT64))) {
    // The handler gets a raw pointer to this object, so the destructor has to disconnect it.
    g_signal_connect(action_.get(), "activate", G_CALLBACK(&WebNotifications::clicked), this);
    g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(action_.get()));
}

WebNotifications::~WebNotifications() {
    g_action_map_remove_action(G_ACTION_MAP(application_.get()), kClickedAction);
    // The action is reference-counted and may outlive this object; disconnecting keeps a late
    // activation from reaching freed memory.
    g_signal_handlers_disconnect_by_data(action_.get(), this);
    // Their pages go with the app: nothing would answer a click any more.
    for (const auto& [id, shown] : shown_) {
        g_application_withdraw_notification(application_.get(), desktopId(id).c_str());
    }
}

void WebNotifications::show(WebKitWebView* view, WebKitNotification* notification) {
    const guint64 id = webkit_notification_get_id(notification);
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    auto desktop = GObjectPtr<GNotification>::adopt(g_notification_new(title ? title : ""));
    if (body && *body) g_notification_set_body(desktop.get(), body);
    // The "app." prefix addresses the application's action map, where the constructor added the
    // action under its bare name. The new variant is floating, and the notification takes it over.
    g_notification_set_default_action_and_target_value(desktop.get(), (std::string("app.") + kClickedAction).c_str(),
                                                       g_variant_new_uint64(id));

    // A repeated id reuses its entry, so the fields below replace those of the earlier showing.
    Shown& shown = shown_[id];
    shown.notification = GObjectPtr<WebKitNotification>::retain(notification);
    shown.view = GObjectPtr<WebKitWebView>::retain(view);
    // The lambda captures the id rather than the map entry, so withdraw looks it up afresh and a
    // missing entry is harmless.
    shown.closed = connectSignal<void(WebKitNotification*)>(notification, "closed",
                                                            [this, id](WebKitNotification*) { withdraw(id); });
    // The same id again replaces what the desktop shows, as a page's tag asks.
    g_application_send_notification(application_.get(), desktopId(id).c_str(), desktop.get());
    log_.write("notifications: a page's notification shown");
}

void WebNotifications::withdraw(guint64 id) {
    const auto it = shown_.find(id);
    if (it == shown_.end()) return;
    g_application_withdraw_notification(application_.get(), desktopId(id).c_str());
    // GLib keeps the notification and this handler alive until the signal is
    // done, so both may go from inside it.
    shown_.erase(it);
}

void WebNotifications::clicked(GSimpleAction*, GVariant* parameter, gpointer self) {
    guarded("web notification activation", [&] {
        auto* notifications = static_cast<WebNotifications*>(self);
        if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE_UINT64)) return;
        // A desktop notification can be activated after its entry was erased, so the id may match
        // nothing.
        const auto it = notifications->shown_.find(g_variant_get_uint64(parameter));
        if (it == notifications->shown_.end()) {
            // Its page is gone; the member still gets the app.
            g_application_activate(notifications->application_.get());
            return;
        }
        // Keeps both through whatever the page's onclick does.
        auto notification = GObjectPtr<WebKitNotification>::retain(it->second.notification.get());
        auto view = GObjectPtr<WebKitWebView>::retain(it->second.view.get());
        notifications->log_.write("notifications: a page's notification opened");
        // A view that is in no window has no root to present; the click is still passed on below.
        if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view.get())); root && GTK_IS_WINDOW(root)) {
            gtk_window_present(GTK_WINDOW(root));
        }
        // The page may close the notification in response, and withdraw then erases the entry, so
        // the iterator must not be used from here on.
        webkit_notification_clicked(notification.get());
    });
}

}  // namespace linuxrt
