#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/presentation.h"

namespace sim {

struct SimPresentation {
    std::shared_ptr<platform::PresentableController> controller;
    bool animated = false;
    bool hasCompletion = false;
};

// Records every controller shown over the screen, in order. A presentation's
// completion runs at once, as the toolkit runs it once the controller is up.
class SimPresenter final : public platform::Presenter {
public:
    void presentViewController(const std::shared_ptr<platform::PresentableController>& controller, bool animated,
                               std::function<void()> completion) override {
        presentations_.push_back({controller, animated, static_cast<bool>(completion)});
        if (completion) completion();
    }

    const std::vector<SimPresentation>& presentations() const { return presentations_; }
    // The last presented controller of type T, if any.
    template <typename T>
    std::shared_ptr<T> last() const {
        for (auto it = presentations_.rbegin(); it != presentations_.rend(); ++it) {
            if (auto typed = std::dynamic_pointer_cast<T>(it->controller)) return typed;
        }
        return nullptr;
    }

private:
    std::vector<SimPresentation> presentations_;
};

}  // namespace sim
