#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/url.h"

namespace platform {

using OpenURLOptions = std::map<std::string, std::string>;
using LaunchOptions = std::map<std::string, std::string>;

// The running application as the operating system presents it.
class Application {
public:
    virtual ~Application() = default;
    virtual void setApplicationIconBadgeNumber(int number) = 0;
    virtual int applicationIconBadgeNumber() const = 0;
    // The outcome arrives later through the delegate.
    virtual void registerForRemoteNotifications() = 0;
    virtual bool isRegisteredForRemoteNotifications() const = 0;
    virtual bool canOpenURL(const URL& url) = 0;
    // Returns at once; the completion, when given, gets the success flag on the main queue.
    virtual void openURL(const URL& url, const OpenURLOptions& options,
                         std::function<void(bool)> completionHandler) = 0;
    // The URI schemes this desktop mounts or browses as file locations, as it
    // reports them (lower case). The system adds the ones it knows of itself.
    virtual std::vector<std::string> schemesOpenedAsFiles() const = 0;
    // The name the desktop shows for the application it would open links of
    // `scheme` with ("Help", "Phone"); absent when it names none.
    virtual std::optional<std::string> defaultApplicationName(const std::string& scheme) const = 0;
};

struct SceneSession {
    std::string role;
};

struct SceneConnectionOptions {};

struct SceneConfiguration {
    std::string name;
    std::string role;
};

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(Application& application, const LaunchOptions& launchOptions) = 0;
    virtual SceneConfiguration configurationForConnectingSceneSession(Application& application,
                                                                      const SceneSession& connectingSceneSession,
                                                                      const SceneConnectionOptions& options) = 0;
    virtual void didDiscardSceneSessions(Application& application, const std::vector<SceneSession>& sceneSessions) = 0;
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(Application& application,
                                                                  const std::vector<std::uint8_t>& deviceToken) = 0;
};

// Options for the notification-permission request, as bits.
enum AuthorizationOptions : unsigned {
    AuthorizationOptionBadge = 1,
    AuthorizationOptionSound = 2,
    AuthorizationOptionAlert = 4,
};

class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;
    virtual void requestAuthorizationWithOptions(
        unsigned options, std::function<void(bool granted, const std::optional<Error>& error)> completionHandler) = 0;
};

}  // namespace platform
