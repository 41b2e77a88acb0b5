/*
 * Offers a controller to the handlers in the order they were added until one returns true.
 */
#include "linux/ui/gtk_presenter.h"

namespace linuxrt {

void GtkPresenter::presentViewController(const std::shared_ptr<platform::PresentableController>& controller,
                                         bool /*animated*/, std::function<void()> completion) {
    if (!controller) return;
    // Null when the application has no window; handlers must cope.
    GtkWindow* parent = gtk_application_get_active_window(application_);
    bool shown = false;
    for (const auto& handler : handlers_) {
        if (handler(controller, parent)) {
            shown = true;
            break;
        }
    }
    if (!shown) log_.write("nothing can present " + controller->description());
    // Runs even when no handler accepted, but not for a null controller.
    if (completion) completion();
}

}  // namespace linuxrt
