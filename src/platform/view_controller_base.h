#pragma once

#include <memory>
#include <string>

#include "platform/interface_loader.h"
#include "platform/view.h"

namespace platform {

// The toolkit's view controller: owns its root view, loads it from an
// interface file on first use and connects the file's outlets.
class ViewControllerBase {
public:
    ViewControllerBase(InterfaceLoader& loader, std::string interfaceName)
        : loader_(loader), interfaceName_(std::move(interfaceName)) {}
    virtual ~ViewControllerBase() = default;
    ViewControllerBase(const ViewControllerBase&) = delete;
    ViewControllerBase& operator=(const ViewControllerBase&) = delete;

    // Loads the view (loadView, then viewDidLoad) the first time it is asked for.
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return view_ != nullptr; }

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void didReceiveMemoryWarning() {}

protected:
    // Called by the default loadView for each outlet the interface file names.
    virtual void setOutlet(const std::string& name, const std::shared_ptr<View>& view) {
        (void)name;
        (void)view;
    }

private:
    InterfaceLoader& loader_;
    std::string interfaceName_;
    std::shared_ptr<View> view_;
};

}  // namespace platform
