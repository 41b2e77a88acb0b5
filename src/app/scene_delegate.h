#pragma once

#include <memory>

#include "platform/scene.h"

// Holds the scene's window; the window and its root controller come from the
// main interface file, so every scene callback is empty.
class SceneDelegate : public platform::WindowSceneDelegate {
public:
    std::shared_ptr<platform::Window> window() const override { return window_; }
    void setWindow(std::shared_ptr<platform::Window> window) override { window_ = std::move(window); }

    void willConnectToSession(platform::Scene&, const platform::SceneSession&,
                              const platform::SceneConnectionOptions&) override {}
    void sceneDidDisconnect(platform::Scene&) override {}
    void sceneDidBecomeActive(platform::Scene&) override {}
    void sceneWillResignActive(platform::Scene&) override {}
    void sceneWillEnterForeground(platform::Scene&) override {}
    void sceneDidEnterBackground(platform::Scene&) override {}
    void openURLContexts(platform::Scene&, const std::vector<platform::OpenURLContext>&) override {}

private:
    std::shared_ptr<platform::Window> window_;
};
