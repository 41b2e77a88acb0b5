/*
 * Handles application launch and tells the platform which scene configuration to use. Launch
 * clears the icon badge, asks for notification permission and registers for remote notifications;
 * the remaining callbacks do nothing.
 */
#include "app/app_delegate.h"

namespace {
constexpr const char* kFirstLaunchKey = "init";
}

bool AppDelegate::didFinishLaunchingWithOptions(platform::Application& application,
                                                const platform::LaunchOptions& /*launchOptions*/) {
    application.setApplicationIconBadgeNumber(0);
    // The answer is ignored, and the registration below does not wait for it: it goes ahead
    // whether or not the user agrees.
    context_.userNotificationCenter.requestAuthorizationWithOptions(
        platform::AuthorizationOptionBadge | platform::AuthorizationOptionSound | platform::AuthorizationOptionAlert,
        [](bool, const std::optional<platform::Error>&) {});
    // Written only while the flag is unset, so later launches leave the stored value alone.
    if (!context_.userDefaults.boolForKey(kFirstLaunchKey)) context_.userDefaults.setBool(true, kFirstLaunchKey);
    application.registerForRemoteNotifications();
    context_.log.write("13 ver");
    return true;
}

platform::SceneConfiguration AppDelegate::configurationForConnectingSceneSession(
    platform::Application& /*application*/, const platform::SceneSession& connectingSceneSession,
    const platform::SceneConnectionOptions& /*options*/) {
    // The name has to match the entry in applicationSceneManifest; the role is passed on from the
    // connecting session.
    return platform::SceneConfiguration{"Default Configuration", connectingSceneSession.role};
}

void AppDelegate::didDiscardSceneSessions(platform::Application& /*application*/,
                                          const std::vector<platform::SceneSession>& /*sceneSessions*/) {}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(platform::Application& /*application*/,
                                                                   const std::vector<std::uint8_t>& /*deviceToken*/) {}
