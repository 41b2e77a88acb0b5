#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// Anything a view controller can present over itself: alerts, the share
// sheet, the image picker. Each kind is its own subclass.
class PresentableController {
public:
    virtual ~PresentableController() = default;
    // A readable one-line description, as the toolkit prints an object.
    virtual std::string description() const = 0;
};

// The toolkit's own presentation, which shows a controller over the screen.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void presentViewController(const std::shared_ptr<PresentableController>& controller, bool animated,
                                       std::function<void()> completion) = 0;
};

}  // namespace platform
