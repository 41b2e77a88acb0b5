#pragma once

#include <functional>
#include <string>

#include "platform/view.h"

namespace platform {

enum class ButtonType { custom = 0, system = 1 };

enum class ControlState { normal = 0, highlighted = 1, disabled = 2, selected = 4 };

enum class ControlEvent { touchUpInside = 1 << 6 };

// A tappable view with a title per control state.
class Button : public View {
public:
    virtual void setTitle(const std::string& title, ControlState state) = 0;
    // `action` runs each time `event` happens. A target that may go away
    // before the button is captured weakly by the action.
    virtual void addTarget(std::function<void()> action, ControlEvent event) = 0;
};

}  // namespace platform
