#pragma once

#include <gio/gio.h>

#include "linux/base/launcher_entry_badge.h"
#include "platform/application.h"
#include "platform/main_queue.h"

namespace linuxrt {

// The running application as the desktop shows it: the badge on the launcher
// entry, and URLs handed to the default application GIO names for their scheme.
class GioApplication final : public platform::Application {
public:
    GioApplication(platform::MainQueue& mainQueue, LauncherEntryBadge& badge);

    void setApplicationIconBadgeNumber(int number) override;
    int applicationIconBadgeNumber() const override { return badgeNumber_; }
    void registerForRemoteNotifications() override;
    bool isRegisteredForRemoteNotifications() const override { return registered_; }
    // What registering starts: the push client's connection.
    void setRemoteNotificationStarter(std::function<void()> start) { startRemoteNotifications_ = std::move(start); }
    bool canOpenURL(const platform::URL& url) override;
    void openURL(const platform::URL& url, const platform::OpenURLOptions& options,
                 std::function<void(bool)> completionHandler) override;
    // What GIO's virtual file system serves: file and resource alone without
    // GVfs; with it, every remote location the desktop mounts.
    std::vector<std::string> schemesOpenedAsFiles() const override;
    // The display name of GIO's default handler for the scheme.
    std::optional<std::string> defaultApplicationName(const std::string& scheme) const override;

private:
    platform::MainQueue& mainQueue_;
    LauncherEntryBadge& badge_;
    int badgeNumber_ = 0;
    bool registered_ = false;
    std::function<void()> startRemoteNotifications_;
};

}  // namespace linuxrt
