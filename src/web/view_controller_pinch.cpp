#include "web/view_controller.h"

// Pages are laid out for the phone's width: pinching would only zoom them out
// of it, in the main view and in pop-ups alike.
void ViewController::scrollViewWillBeginZooming(platform::ScrollView& scrollView,
                                                const std::shared_ptr<platform::View>&) {
    if (auto* pinch = scrollView.pinchGestureRecognizer()) pinch->setEnabled(false);
}
