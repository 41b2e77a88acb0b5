#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/button.h"
#include "sim/sim_view.h"

namespace sim {

// A button that records its titles and targets; a test taps it.
class SimButton final : public SimViewOf<platform::Button> {
public:
    explicit SimButton(platform::ButtonType type) : type_(type) {}

    void setTitle(const std::string& title, platform::ControlState state) override { titles_[state] = title; }
    void addTarget(std::function<void()> action, platform::ControlEvent event) override {
        targets_.push_back({event, std::move(action)});
    }

    platform::ButtonType buttonType() const { return type_; }
    std::optional<std::string> title(platform::ControlState state) const {
        const auto it = titles_.find(state);
        return it == titles_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::size_t targetCount(platform::ControlEvent event) const {
        std::size_t count = 0;
        for (const auto& target : targets_) count += target.first == event ? 1 : 0;
        return count;
    }

    // The user lifts a finger inside the button: every touch-up-inside target runs.
    void touchUpInside() {
        // Copied: an action may add targets or drop the button.
        const auto targets = targets_;
        for (const auto& [event, action] : targets) {
            if (event == platform::ControlEvent::touchUpInside && action) action();
        }
    }

private:
    platform::ButtonType type_;
    std::map<platform::ControlState, std::string> titles_;
    std::vector<std::pair<platform::ControlEvent, std::function<void()>>> targets_;
};

}  // namespace sim
