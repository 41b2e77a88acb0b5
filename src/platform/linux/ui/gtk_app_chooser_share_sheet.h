#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/log.h"
#include "platform/presentation.h"

namespace linuxrt {

// The share sheet on the desktop: an application chooser for the items'
// content type; the chosen application opens them. Returns false for a
// controller that is not a share sheet (a GtkPresenter handler).
//
// The excluded activity types have no counterpart: a desktop chooser lists
// applications, not activities like "post to" or "assign to contact", so the
// exclusion list is kept on the controller and not applied.
bool presentShareSheet(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent,
                       platform::Log& log);

}  // namespace linuxrt
