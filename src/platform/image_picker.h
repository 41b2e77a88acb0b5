#pragma once

#include <memory>

#include "platform/presentation.h"

namespace platform {

class ImagePickerController;

// Answers both the image-picker and the navigation-controller delegate roles.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
};

// The toolkit's image picker, presented over a controller.
class ImagePickerController : public PresentableController {};

}  // namespace platform
