#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/application.h"
#include "platform/linux/base/gobject_ptr.h"
#include "platform/log.h"
#include "platform/notification_center.h"
#include "policy/push_message_history.h"

namespace linuxrt {

// Shows a received push message (policy/push_message.h) as a desktop
// notification (GNotification), once: a message whose id the history holds
// was shown already and is dropped. Activating the notification
// posts "ActionOnForeground" with {"url": link} on the app's notification
// centre, which opens the link in the web view; a badge sets the launcher
// entry's count.
//
// GLib's freedesktop backend takes the activation from the daemon's
// ActionInvoked signal on the app's own bus connection and runs the app
// action named in the notification, so the application only has to be
// registered on the session bus (a non-unique application is) and to have
// the action.
class DesktopPushNotifier {
public:
    static constexpr const char* kOpenLinkAction = "open-push-link";

    DesktopPushNotifier(GApplication* application, platform::NotificationCenter& notificationCenter,
                        platform::Application& app, PushMessageHistory& history, platform::Log& log);
    ~DesktopPushNotifier();
    DesktopPushNotifier(const DesktopPushNotifier&) = delete;
    DesktopPushNotifier& operator=(const DesktopPushNotifier&) = delete;

    // One received message. A malformed one is one diagnostic line and nothing else.
    void show(const std::string& payload);

private:
    static void openLink(GSimpleAction* action, GVariant* parameter, gpointer self);

    GObjectPtr<GApplication> application_;
    platform::NotificationCenter& notificationCenter_;
    platform::Application& app_;
    PushMessageHistory& history_;
    platform::Log& log_;
    GObjectPtr<GSimpleAction> action_;
    unsigned shown_ = 0;
};

}  // namespace linuxrt
