#pragma once

#include <memory>

namespace platform {

class ViewControllerBase;

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

// Autoresizing mask bits, as the phone toolkit numbers them.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleWidth = 1u << 1,
    AutoresizingFlexibleHeight = 1u << 4,
};

// A view in the window's hierarchy. A superview owns its subviews; a view
// knows its superview only weakly.
class View {
public:
    virtual ~View() = default;

    virtual void addSubview(const std::shared_ptr<View>& view) = 0;
    virtual void removeFromSuperview() = 0;
    virtual void bringSubviewToFront(const std::shared_ptr<View>& view) = 0;
    virtual std::shared_ptr<View> superview() const = 0;
    virtual Rect bounds() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual void setAutoresizingMask(unsigned mask) = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual bool isHidden() const = 0;

    // The controller whose root view this is: the next responder after the
    // view itself. Held weakly, as the controller owns its view.
    std::shared_ptr<ViewControllerBase> viewController() const { return viewController_.lock(); }
    void setViewController(std::weak_ptr<ViewControllerBase> controller) { viewController_ = std::move(controller); }

private:
    std::weak_ptr<ViewControllerBase> viewController_;
};

}  // namespace platform
