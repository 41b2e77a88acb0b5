#pragma once

#include <memory>

#include "platform/image_picker.h"

// The image picker the controller stands in for as delegate, and the
// delegate the picker had before (the engine's own), to which each pick is
// handed on.
class ImagePickerHandOver {
public:
    const std::shared_ptr<platform::ImagePickerController>& imagePickerController() const {
        return imagePickerController_;
    }
    const std::shared_ptr<platform::ImagePickerControllerDelegate>& previmagePickerController() const {
        return previmagePickerController_;
    }

    // `picker` is about to be shown: `self` becomes its delegate, and the one
    // it had is kept for handing on.
    void adopt(const std::shared_ptr<platform::ImagePickerController>& picker,
               const std::shared_ptr<platform::ImagePickerControllerDelegate>& self);

private:
    std::shared_ptr<platform::ImagePickerController> imagePickerController_;
    std::shared_ptr<platform::ImagePickerControllerDelegate> previmagePickerController_;
};
