/*
 * Runs the launch steps in order and hands back the delegate, window and scene together as one
 * shared object. The manifest ties the configuration name the delegate picks to the factories for
 * its scene delegate and root controller.
 */
#include "platform/application_main.h"

#include <algorithm>

namespace platform {

std::shared_ptr<LaunchedScene> launchApplication(Context& context, ApplicationDelegate& delegate,
                                                 const SceneManifest& manifest,
                                                 const std::function<std::shared_ptr<Window>()>& makeWindow) {
    // The bool result is not looked at, so launching goes on whatever the delegate returns.
    delegate.didFinishLaunchingWithOptions(context.application, LaunchOptions{});

    const SceneSession session{"UIWindowSceneSessionRoleApplication"};
    const SceneConfiguration configuration =
        delegate.configurationForConnectingSceneSession(context.application, session, SceneConnectionOptions{});
    const auto entry = std::find_if(manifest.begin(), manifest.end(), [&](const SceneManifestEntry& e) {
        return e.configurationName == configuration.name;
    });
    // Leaves before either factory or makeWindow runs, so an unknown name creates no window.
    if (entry == manifest.end()) return nullptr;

    auto launched = std::make_shared<LaunchedScene>();
    launched->sceneDelegate = entry->makeDelegate();
    launched->window = makeWindow();
    launched->window->setRootViewController(entry->instantiateInitialViewController(context));
    // The scene delegate gets its window, root controller already set, before
    // willConnectToSession, so it can use both there; showing comes last.
    launched->sceneDelegate->setWindow(launched->window);
    launched->sceneDelegate->willConnectToSession(launched->scene, session, SceneConnectionOptions{});
    launched->window->makeKeyAndVisible();
    return launched;
}

}  // namespace platform
