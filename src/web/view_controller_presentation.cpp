#include <memory>

#include "platform/image_picker.h"
#include "web/view_controller.h"

namespace {
constexpr const char* kPresent = "present! ";
constexpr const char* kPresentImagePicker = "present imagePicker";
}  // namespace

// Every controller the screen presents passes here. An image picker gets this
// controller as its delegate first, so that each pick passes the photo
// picking before the delegate the picker had.
void ViewController::presentViewController(std::shared_ptr<platform::PresentableController> controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller) {
        context_.log.write("nothing to present: the controller is missing");
        return;
    }
    context_.log.write(kPresent + controller->description());
    if (auto picker = std::dynamic_pointer_cast<platform::ImagePickerController>(controller)) {
        context_.log.write(kPresentImagePicker);
        photoPicking_.adopt(picker, shared_from_this());
    }
    platform::ViewControllerBase::presentViewController(std::move(controller), animated, std::move(completion));
}

// Each pick passes the photo picking (files/photo_picking.h) on its way to
// the delegate the picker had.
void ViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    const std::shared_ptr<platform::ImagePickerController>& picker, const platform::PickerInfo& info) {
    photoPicking_.didFinishPickingMediaWithInfo(picker, info);
}

void ViewController::imagePickerControllerDidCancel(const std::shared_ptr<platform::ImagePickerController>& picker) {
    photoPicking_.didCancel(picker);
}
