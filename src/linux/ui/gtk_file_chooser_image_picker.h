#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/image.h"
#include "platform/image_picker.h"
#include "platform/log.h"
#include "platform/presentation.h"

namespace linuxrt {

// The runtime's image picker: an image picker controller, presented, is a
// modal GTK file chooser over `parent` whose result reaches the delegate like
// the phone's picker's. Filtered to images, one file, opening in the Pictures
// folder when there is one. A "Paste image" button takes the clipboard's image instead while the
// clipboard holds one. A chosen file gives the picker its file URL, its image
// (when it decodes) and the media type; a pasted image gives the image and
// the media type only, no file. Closing the chooser otherwise cancels. False
// when the controller is not an image picker (a GtkPresenter handler).
bool presentImagePicker(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent,
                        platform::Log& log, platform::ImageCodec& codec);

}  // namespace linuxrt
