#include "platform/view_controller_base.h"

namespace platform {

const std::shared_ptr<View>& ViewControllerBase::view() {
    if (!view_) {
        loadView();
        viewDidLoad();
    }
    return view_;
}

void ViewControllerBase::loadView() {
    LoadedInterface loaded = loader_.loadInterface(interfaceName_);
    view_ = loaded.view;
    for (const auto& [name, outlet] : loaded.outlets) setOutlet(name, outlet);
}

}  // namespace platform
