/*
 * Loads a controller's root view on first request, and finds a view's controller by climbing its
 * superviews.
 */
#include "platform/view_controller_base.h"

namespace platform {

const std::shared_ptr<View>& ViewControllerBase::view() {
    if (!view_) {
        loadView();
        if (view_) view_->setViewController(weak_from_this());
        // Once loadView has set view_, an override may call view() here without starting a second
        // load.
        viewDidLoad();
    }
    return view_;
}

void ViewControllerBase::loadView() {
    LoadedInterface loaded = loader_.loadInterface(interfaceName_);
    view_ = loaded.view;
    for (const auto& [name, outlet] : loaded.outlets) setOutlet(name, outlet);
}

std::shared_ptr<ViewControllerBase> viewControllerForView(std::shared_ptr<View> view) {
    while (view) {
        if (auto controller = view->viewController()) return controller;
        view = view->superview();
    }
    return nullptr;
}

}  // namespace platform
