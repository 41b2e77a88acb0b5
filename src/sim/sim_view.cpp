/*
 * Maintains the view tree: a parent's ordered list of subviews and each child's weak link back
 * must change together. Adding first detaches the child from its old parent, so a view sits in at
 * most one place, and the ancestor check keeps ownership cycles out. Later entries in the list
 * count as nearer the front.
 */
#include "sim/sim_view.h"

#include <algorithm>

namespace sim {

bool SimViewNode::isSelfOrAncestor(const platform::View* view) {
    // Holds each view by shared_ptr while climbing. The walk ends at the root, or at a view that
    // is not a SimViewNode, since its superview is not known here.
    for (std::shared_ptr<platform::View> v = asView(); v;) {
        if (v.get() == view) return true;
        auto* node = dynamic_cast<SimViewNode*>(v.get());
        v = node ? node->superview_.lock() : nullptr;
    }
    return false;
}

void SimViewNode::addSubviewNode(const std::shared_ptr<platform::View>& view) {
    // A view cannot hold itself or one of its ancestors.
    if (!view || isSelfOrAncestor(view.get())) return;
    // The argument may refer to an element of the old parent's list, which the removal below
    // erases.
    const std::shared_ptr<platform::View> keep = view;
    auto* child = dynamic_cast<SimViewNode*>(view.get());
    // Detaching before appending makes a repeated add a move to the end: adding A again to [A, B,
    // C] gives [B, C, A].
    if (child) child->removeNodeFromSuperview();
    subviews_.push_back(keep);
    if (child) child->superview_ = asView();
}

void SimViewNode::removeNodeFromSuperview() {
    auto parent = superview_.lock();
    superview_.reset();
    if (!parent) return;
    auto* parentNode = dynamic_cast<SimViewNode*>(parent.get());
    if (!parentNode) return;
    // The parent may hold the last reference to this view.
    const auto keep = shared_from_this();
    std::erase_if(parentNode->subviews_, [this](const auto& v) { return v.get() == &platformView(); });
}

void SimViewNode::bringSubviewNodeToFront(const std::shared_ptr<platform::View>& view) {
    const auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Moves one view to the end and keeps the order of the rest: B in [A, B, C, D] gives [A, C, D,
    // B].
    std::rotate(it, it + 1, subviews_.end());
}

}  // namespace sim
