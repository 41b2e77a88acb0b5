#pragma once

#include <memory>
#include <string>

#include "platform/picker_info.h"
#include "platform/presentation.h"

namespace platform {

class ImagePickerController;

// Answers both the image-picker and the navigation-controller delegate roles.
// A delegate that does not answer a callback says so through its
// respondsTo... query (the toolkit's respondsToSelector:); the picker then
// does not call it.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;

    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(
        const std::shared_ptr<ImagePickerController>& picker, const PickerInfo& info) {
        (void)picker;
        (void)info;
    }
    virtual void imagePickerControllerDidCancel(const std::shared_ptr<ImagePickerController>& picker) { (void)picker; }

    virtual bool respondsToDidFinishPickingMediaWithInfo() const { return true; }
    virtual bool respondsToDidCancel() const { return true; }
};

// The toolkit's image picker, presented over a controller. It holds its
// delegate weakly, as the toolkit does; a runtime's picker tells the delegate
// of the user's pick or cancel through the two calls at the end.
class ImagePickerController : public PresentableController, public std::enable_shared_from_this<ImagePickerController> {
public:
    std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    std::string description() const override { return "<ImagePickerController>"; }

    // The user picked: the delegate, if any and if it answers, gets the result.
    void finishPickingMediaWithInfo(const PickerInfo& info) {
        auto self = shared_from_this();
        auto current = delegate();
        if (current && current->respondsToDidFinishPickingMediaWithInfo()) {
            current->imagePickerControllerDidFinishPickingMediaWithInfo(self, info);
        }
    }
    // The user cancelled.
    void cancel() {
        auto self = shared_from_this();
        auto current = delegate();
        if (current && current->respondsToDidCancel()) current->imagePickerControllerDidCancel(self);
    }

private:
    std::weak_ptr<ImagePickerControllerDelegate> delegate_;
};

}  // namespace platform
