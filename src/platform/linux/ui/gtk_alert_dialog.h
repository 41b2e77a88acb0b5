#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/presentation.h"

namespace linuxrt {

// Shows an alert controller as a modal GTK message dialog over `parent`:
// title and message, a text entry per text field, the buttons in the order
// they were added. Like a phone's alert it closes only through a button.
// False when the controller is not an alert.
bool presentAlertDialog(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent);

}  // namespace linuxrt
