#pragma once

#include <memory>
#include <string>

#include "platform/interface_loader.h"
#include "platform/presentation.h"
#include "platform/view.h"

namespace platform {

// The toolkit's view controller: owns its root view, loads it from an
// interface file on first use and connects the file's outlets. Controllers
// live in a std::shared_ptr, so that their root view can name them weakly.
class ViewControllerBase : public std::enable_shared_from_this<ViewControllerBase> {
public:
    ViewControllerBase(InterfaceLoader& loader, Presenter& presenter, std::string interfaceName)
        : loader_(loader), presenter_(presenter), interfaceName_(std::move(interfaceName)) {}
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

    // Shows `controller` over this one through the toolkit's presentation.
    virtual void presentViewController(std::shared_ptr<PresentableController> controller, bool animated,
                                       std::function<void()> completion) {
        presenter_.presentViewController(controller, animated, std::move(completion));
    }

protected:
    // Called by the default loadView for each outlet the interface file names.
    virtual void setOutlet(const std::string& name, const std::shared_ptr<View>& view) {
        (void)name;
        (void)view;
    }

private:
    InterfaceLoader& loader_;
    Presenter& presenter_;
    std::string interfaceName_;
    std::shared_ptr<View> view_;
};

// Walks the responder chain up from `view` (the view, then its superviews)
// to the first controller that owns one of them as its root view; null when
// the view is in no controller's hierarchy.
std::shared_ptr<ViewControllerBase> viewControllerForView(std::shared_ptr<View> view);

}  // namespace platform
