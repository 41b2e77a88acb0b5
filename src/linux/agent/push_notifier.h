#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

#include "linux/base/gobject_ptr.h"
#include "linux/base/launcher_entry_badge.h"
#include "platform/log.h"
#include "policy/push_message_history.h"

namespace linuxrt {

// Shows a received push message (policy/push_message.h) as a desktop
// notification (GNotification) of the push agent, once: a message whose id
// the history holds was shown already and is dropped. Activating the
// notification opens its link in the window, started for it when it is not
// open; a badge sets the launcher entry's count.
//
// What a message says is shown as text: where the desktop would read the body
// as markup, it is escaped, so no tag, link or image of a payload's is
// rendered. The title is plain text for every daemon.
//
// The activation is the agent's action "app.open-push-link": GLib's
// freedesktop backend takes it from the daemon's ActionInvoked signal while
// the agent runs, and a desktop that keeps notifications itself (GNOME's
// org.gtk.Notifications) calls it over D-Bus, starting the agent for it when
// it has quit.
class PushNotifier {
public:
    static constexpr const char* kOpenLinkAction = "open-push-link";
    using LinkOpener = std::function<void(const std::string& link)>;

    PushNotifier(GApplication* application, LauncherEntryBadge& badge, PushMessageHistory& history, platform::Log& log,
                 LinkOpener openLink);
    ~PushNotifier();
    PushNotifier(const PushNotifier&) = delete;
    PushNotifier& operator=(const PushNotifier&) = delete;

    // One received message. A malformed one is one diagnostic line and nothing else.
    void show(const std::string& payload);

private:
    static void activated(GSimpleAction* action, GVariant* parameter, gpointer self);

    GObjectPtr<GApplication> application_;
    LauncherEntryBadge& badge_;
    PushMessageHistory& history_;
    platform::Log& log_;
    LinkOpener openLink_;
    GObjectPtr<GSimpleAction> action_;
    unsigned shown_ = 0;
    // Asked of the desktop once, at the first message (notification_markup.h).
    std::optional<bool> bodyIsMarkup_;
};

}  // namespace linuxrt
