#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "linux/base/signal_connection.h"
#include "platform/notification_center.h"

namespace linuxrt {

// Posts the application-state notifications from what happens to the app's
// window: the window stops being the active one → will-resign-active; the
// window comes back from being minimized or hidden → will-enter-foreground.
class ApplicationStateNotifications {
public:
    ApplicationStateNotifications(GtkWindow* window, platform::NotificationCenter& center, const void* sender);
    ApplicationStateNotifications(const ApplicationStateNotifications&) = delete;
    ApplicationStateNotifications& operator=(const ApplicationStateNotifications&) = delete;

private:
    void activeChanged(GtkWindow* window);
    void watchToplevel(GtkWindow* window);
    void visibilityChanged(bool mapped, bool minimized);

    platform::NotificationCenter& center_;
    const void* sender_;
    bool wasActive_ = false;
    bool mapped_ = false;
    bool minimized_ = false;
    // Only a window that has been on screen can come back to it.
    bool hasBeenShown_ = false;
    std::vector<SignalConnection> connections_;
    SignalConnection toplevelState_;
};

}  // namespace linuxrt
