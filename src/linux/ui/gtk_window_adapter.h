#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/key_file_user_defaults.h"
#include "linux/base/signal_connection.h"
#include "linux/ui/application_state_notifications.h"
#include "platform/notification_center.h"
#include "platform/scene.h"

namespace linuxrt {

// The app's window: a GtkApplicationWindow showing the root controller's
// view. The controller's appearance callbacks follow the window being mapped
// and unmapped; the application-state notifications follow its activity.
// Its title is the page's, shown in the app's header bar (MainHeaderBar),
// and it comes back at the size the member left it.
class GtkWindowAdapter final : public platform::Window {
public:
    // `title` shows while the page has none; `appName` is the app's name in
    // its menu. `windowState`, when given, keeps the window's size and
    // maximized state across runs.
    GtkWindowAdapter(GtkApplication* application, const std::string& title, const std::string& appName,
                     platform::NotificationCenter& center, const void* notificationSender,
                     KeyFileUserDefaults* windowState = nullptr);
    ~GtkWindowAdapter() override;
    GtkWindowAdapter(const GtkWindowAdapter&) = delete;
    GtkWindowAdapter& operator=(const GtkWindowAdapter&) = delete;

    void setRootViewController(std::shared_ptr<platform::ViewControllerBase> controller) override;
    std::shared_ptr<platform::ViewControllerBase> rootViewController() const override { return root_; }
    void makeKeyAndVisible() override;

    GtkWindow* window() const { return window_.get(); }

private:
    void showRootView();
    void restoreState();
    void saveState();
    void followPageTitle(GtkWidget* content);

    const std::string title_;
    KeyFileUserDefaults* windowState_;
    GObjectPtr<GtkWindow> window_;
    // The page whose title the window shows, and the connection that follows it.
    std::optional<SignalConnection> pageTitle_;
    std::shared_ptr<platform::ViewControllerBase> root_;
    std::vector<SignalConnection> connections_;
    std::optional<ApplicationStateNotifications> stateNotifications_;
};

}  // namespace linuxrt
