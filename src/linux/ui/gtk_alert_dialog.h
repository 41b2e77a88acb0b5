#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/presentation.h"

namespace linuxrt {

// Shows an alert controller as a modal libadwaita message dialog over
// `parent`, which narrows to a phone's screen: title and message, a text
// entry per text field, the buttons in the order they were added (one under
// the other when they do not fit side by side). The texts wrap, a word too
// long for the width included, and a long message scrolls inside the
// dialog, so no page makes the dialog wider or taller than the screen. Like
// a phone's alert it closes only through a button. False when the controller
// is not an alert.
bool presentAlertDialog(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent);

}  // namespace linuxrt
