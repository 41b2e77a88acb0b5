/*
 * Turns changes of visibility into the root controller's appearance callbacks; a call that would
 * not change the visibility does nothing, so showing twice sends one set.
 */
#include "sim/sim_window.h"

namespace sim {

void SimWindow::makeKeyAndVisible() {
    if (visible_) return;
    show();
}

void SimWindow::show() {
    if (visible_) return;
    // Set before the callbacks, so a nested show() from one of them returns at once.
    visible_ = true;
    if (!rootViewController_) return;
    rootViewController_->view();
    rootViewController_->viewWillAppear(false);
    rootViewController_->viewDidAppear(false);
}

void SimWindow::hide() {
    if (!visible_) return;
    visible_ = false;
    if (!rootViewController_) return;
    rootViewController_->viewWillDisappear(false);
    rootViewController_->viewDidDisappear(false);
}

}  // namespace sim
