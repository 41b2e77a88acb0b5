#pragma once

#include <memory>

namespace platform {

class ImagePickerController;

// Answers both the image-picker and the navigation-controller delegate roles.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
};

// The toolkit's image picker, presented over a controller.
class ImagePickerController {
public:
    virtual ~ImagePickerController() = default;
};

}  // namespace platform
