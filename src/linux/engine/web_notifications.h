#pragma once

#include <gio/gio.h>
#include <webkit/webkit.h>

#include <map>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "platform/log.h"

namespace linuxrt {

// A page's notifications (the Notification API) as desktop notifications,
// sent through the GApplication as push messages are. Activating one brings
// the page's window forward and tells the engine it was clicked, so the
// page's onclick runs; one the page closes, or that goes with its page, is
// withdrawn from the desktop.
class WebNotifications {
public:
    static constexpr const char* kClickedAction = "web-notification-clicked";

    WebNotifications(GApplication* application, platform::Log& log);
    ~WebNotifications();
    WebNotifications(const WebNotifications&) = delete;
    WebNotifications& operator=(const WebNotifications&) = delete;

    void show(WebKitWebView* view, WebKitNotification* notification);

private:
    struct Shown {
        GObjectPtr<WebKitNotification> notification;
        GObjectPtr<WebKitWebView> view;
        SignalConnection closed;
    };

    static void clicked(GSimpleAction* action, GVariant* parameter, gpointer self);
    void withdraw(guint64 id);

    GObjectPtr<GApplication> application_;
    platform::Log& log_;
    GObjectPtr<GSimpleAction> action_;
    std::map<guint64, Shown> shown_;
};

}  // namespace linuxrt
