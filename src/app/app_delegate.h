/*
 * Declares the application-level delegate, which reaches platform services through the context it
 * is given.
 */
#pragma once

#include <memory>

#include "platform/application.h"
#include "platform/context.h"
#include "platform/scene.h"

/* Launch work goes through the context, while scene callbacks only describe or ignore sessions. */
class AppDelegate : public platform::ApplicationDelegate {
public:
    explicit AppDelegate(platform::Context& context) : context_(context) {}

    bool didFinishLaunchingWithOptions(platform::Application& application,
                                       const platform::LaunchOptions& launchOptions) override;
    platform::SceneConfiguration configurationForConnectingSceneSession(
        platform::Application& application, const platform::SceneSession& connectingSceneSession,
        const platform::SceneConnectionOptions& options) override;
    void didDiscardSceneSessions(platform::Application& application,
                                 const std::vector<platform::SceneSession>& sceneSessions) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(platform::Application& application,
                                                          const std::vector<std::uint8_t>& deviceToken) override;

    std::shared_ptr<platform::Window> window;

private:
    /* Held by reference and not owned, so the context must outlive this delegate. */
    platform::Context& context_;
};
