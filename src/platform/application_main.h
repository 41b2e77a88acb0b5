#pragma once

#include <memory>

#include "platform/application.h"
#include "platform/context.h"
#include "platform/scene.h"

namespace platform {

struct LaunchedScene {
    std::shared_ptr<WindowSceneDelegate> sceneDelegate;
    std::shared_ptr<Window> window;
    Scene scene;
};

// What the platform does between process start and the first screen, the same
// on every runtime: the launch callback, the scene configuration, the scene
// delegate and the window with its root controller from the interface file.
// Absent when the configuration names no scene in the manifest.
std::shared_ptr<LaunchedScene> launchApplication(Context& context, ApplicationDelegate& delegate,
                                                 const SceneManifest& manifest,
                                                 const std::function<std::shared_ptr<Window>()>& makeWindow);

}  // namespace platform
