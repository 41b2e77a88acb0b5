#pragma once

#include <memory>
#include <vector>

#include "platform/view.h"

namespace sim {

// The view-tree state every simulated view has, whichever platform view type
// it presents: a superview owns its subviews, a view knows its superview weakly.
// Tests inspect any simulated view through this type. Simulated views are
// always owned by a std::shared_ptr (std::make_shared), as the tree needs.
class SimViewNode : public std::enable_shared_from_this<SimViewNode> {
public:
    SimViewNode() = default;
    SimViewNode(const SimViewNode&) = delete;
    SimViewNode& operator=(const SimViewNode&) = delete;
    virtual ~SimViewNode() = default;

    const std::vector<std::shared_ptr<platform::View>>& subviews() const { return subviews_; }
    platform::Rect frame() const { return frame_; }
    unsigned autoresizingMask() const { return autoresizingMask_; }
    bool hidden() const { return hidden_; }
    // This view as the platform sees it, sharing this node's ownership.
    std::shared_ptr<platform::View> asView() { return {shared_from_this(), &platformView()}; }

protected:
    virtual platform::View& platformView() = 0;

    void addSubviewNode(const std::shared_ptr<platform::View>& view);
    void removeNodeFromSuperview();
    void bringSubviewNodeToFront(const std::shared_ptr<platform::View>& view);
    std::shared_ptr<platform::View> superviewNode() const { return superview_.lock(); }
    platform::Rect boundsNode() const { return {0, 0, frame_.width, frame_.height}; }
    void setFrameNode(const platform::Rect& frame) { frame_ = frame; }
    void setAutoresizingMaskNode(unsigned mask) { autoresizingMask_ = mask; }
    void setHiddenNode(bool hidden) { hidden_ = hidden; }

private:
    bool isSelfOrAncestor(const platform::View* view);

    std::vector<std::shared_ptr<platform::View>> subviews_;
    std::weak_ptr<platform::View> superview_;
    platform::Rect frame_;
    unsigned autoresizingMask_ = platform::AutoresizingNone;
    bool hidden_ = false;
};

// Implements the platform view operations of `Base` (platform::View or a
// subclass of it) over the shared tree state.
template <class Base>
class SimViewOf : public Base, public SimViewNode {
public:
    void addSubview(const std::shared_ptr<platform::View>& view) override { addSubviewNode(view); }
    void removeFromSuperview() override { removeNodeFromSuperview(); }
    void bringSubviewToFront(const std::shared_ptr<platform::View>& view) override { bringSubviewNodeToFront(view); }
    std::shared_ptr<platform::View> superview() const override { return superviewNode(); }
    platform::Rect bounds() const override { return boundsNode(); }
    void setFrame(const platform::Rect& frame) override { setFrameNode(frame); }
    void setAutoresizingMask(unsigned mask) override { setAutoresizingMaskNode(mask); }
    void setHidden(bool hidden) override { setHiddenNode(hidden); }
    bool isHidden() const override { return hidden(); }

protected:
    platform::View& platformView() override { return *this; }
};

// A plain view.
class SimView final : public SimViewOf<platform::View> {};

}  // namespace sim
