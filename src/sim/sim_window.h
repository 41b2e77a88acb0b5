#pragma once

#include <memory>

#include "platform/scene.h"

namespace sim {

// A window that is on screen once made visible; hide() and show() stand for the
// user leaving and coming back to it.
class SimWindow final : public platform::Window {
public:
    void setRootViewController(std::shared_ptr<platform::ViewControllerBase> controller) override {
        rootViewController_ = std::move(controller);
    }
    std::shared_ptr<platform::ViewControllerBase> rootViewController() const override { return rootViewController_; }
    // Loads the root controller's view, then sends viewWillAppear and viewDidAppear.
    void makeKeyAndVisible() override;

    bool isKeyAndVisible() const { return visible_; }
    void hide();
    void show();

private:
    std::shared_ptr<platform::ViewControllerBase> rootViewController_;
    bool visible_ = false;
};

}  // namespace sim
