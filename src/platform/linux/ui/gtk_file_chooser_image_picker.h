#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/image.h"
#include "platform/image_picker.h"
#include "platform/log.h"
#include "platform/presentation.h"

namespace linuxrt {

// The runtime's image picker. Presented, it is a GTK file chooser (see
// presentImagePicker); its result reaches the delegate like the phone's.
class GtkFileChooserImagePicker final : public platform::ImagePickerController {};

// Shows a GtkFileChooserImagePicker as a modal file chooser over `parent`,
// filtered to images, one file, opening in the Pictures folder when there is
// one. A "Paste image" button takes the clipboard's image instead while the
// clipboard holds one. A chosen file gives the picker its file URL, its image
// (when it decodes) and the media type; a pasted image gives the image and
// the media type only, no file. Closing the chooser otherwise cancels. False
// when the controller is not this runtime's picker (a GtkPresenter handler).
bool presentImagePicker(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent,
                        platform::Log& log, platform::ImageCodec& codec);

}  // namespace linuxrt
