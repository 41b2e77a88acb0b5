#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/log.h"
#include "platform/presentation.h"

namespace linuxrt {

// The share sheet on the desktop: a libadwaita message dialog, which narrows
// to a phone's screen, that lists the applications for the items' content
// type (the recommended ones first) in a list that scrolls; the chosen
// application opens them. The first item's file name says what is shared and
// wraps, however long. (The toolkit's own application chooser is 400 pixels
// wide at the least.) Returns false for a controller that is not a share
// sheet (a GtkPresenter handler).
//
// The excluded activity types have no counterpart: a desktop chooser lists
// applications, not activities like "post to" or "assign to contact", so the
// exclusion list is kept on the controller and not applied.
bool presentShareSheet(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent,
                       platform::Log& log);

}  // namespace linuxrt
