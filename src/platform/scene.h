#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/url.h"
#include "platform/view_controller_base.h"

namespace platform {

struct Context;

// A window on screen. Showing it loads the root controller's view and sends
// the appearance callbacks; the runtime sends them again when the window is
// hidden and shown.
class Window {
public:
    virtual ~Window() = default;
    virtual void setRootViewController(std::shared_ptr<ViewControllerBase> controller) = 0;
    virtual std::shared_ptr<ViewControllerBase> rootViewController() const = 0;
    virtual void makeKeyAndVisible() = 0;
};

struct Scene {};

struct OpenURLContext {
    URL url;
};

class WindowSceneDelegate {
public:
    virtual ~WindowSceneDelegate() = default;
    virtual std::shared_ptr<Window> window() const = 0;
    virtual void setWindow(std::shared_ptr<Window> window) = 0;
    virtual void willConnectToSession(Scene& scene, const SceneSession& session,
                                      const SceneConnectionOptions& connectionOptions) = 0;
    virtual void sceneDidDisconnect(Scene& scene) = 0;
    virtual void sceneDidBecomeActive(Scene& scene) = 0;
    virtual void sceneWillResignActive(Scene& scene) = 0;
    virtual void sceneWillEnterForeground(Scene& scene) = 0;
    virtual void sceneDidEnterBackground(Scene& scene) = 0;
    virtual void openURLContexts(Scene& scene, const std::vector<OpenURLContext>& urlContexts) = 0;
};

// The application's scene manifest: a configuration name resolves to the scene
// delegate to create and the interface file whose initial controller becomes
// the window's root.
struct SceneManifestEntry {
    std::string configurationName;
    std::function<std::shared_ptr<WindowSceneDelegate>()> makeDelegate;
    std::string interfaceName;
    std::function<std::shared_ptr<ViewControllerBase>(Context&)> instantiateInitialViewController;
};

using SceneManifest = std::vector<SceneManifestEntry>;

}  // namespace platform
