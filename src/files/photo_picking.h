#pragma once

#include <memory>

#include "files/image_picker_hand_over.h"
#include "platform/context.h"
#include "platform/image_picker.h"
#include "platform/picker_info.h"

// Photo picking for uploads: the screen stands in as an image picker's
// delegate, so that a picked image always reaches the page as a file. One
// without a file URL is written as a JPEG to the temporary directory before
// the engine's own delegate hears of the pick.
class PhotoPicking {
public:
    explicit PhotoPicking(platform::Context& context) : context_(context) {}

    const ImagePickerHandOver& handOver() const { return handOver_; }
    // `picker` is about to be shown: `self`, the screen, becomes its delegate.
    void adopt(const std::shared_ptr<platform::ImagePickerController>& picker,
               const std::shared_ptr<platform::ImagePickerControllerDelegate>& self) {
        handOver_.adopt(picker, self);
    }

    // The picker's delegate calls, handed on to the delegate it had before.
    void didFinishPickingMediaWithInfo(const std::shared_ptr<platform::ImagePickerController>& picker,
                                       const platform::PickerInfo& info);
    void didCancel(const std::shared_ptr<platform::ImagePickerController>& picker);

private:
    platform::Context& context_;
    ImagePickerHandOver handOver_;
};
