#include "files/image_picker_hand_over.h"

void ImagePickerHandOver::adopt(const std::shared_ptr<platform::ImagePickerController>& picker,
                                const std::shared_ptr<platform::ImagePickerControllerDelegate>& self) {
    auto current = picker->delegate();
    if (current == self) {
        // Already ours (the same picker shown again): recording ourselves as
        // the previous delegate would hand each pick back to us forever.
        if (picker != imagePickerController_) previmagePickerController_ = nullptr;
    } else {
        previmagePickerController_ = std::move(current);
    }
    imagePickerController_ = picker;
    picker->setDelegate(self);
}
