#include "linux/engine/gtk_zoom_gesture_recognizer.h"

namespace linuxrt {

GtkZoomGestureRecognizer::GtkZoomGestureRecognizer(GtkGestureZoom* gesture)
    : gesture_(GObjectPtr<GtkEventController>::retain(GTK_EVENT_CONTROLLER(gesture))),
      enabledPhase_(gtk_event_controller_get_propagation_phase(gesture_.get())) {}

void GtkZoomGestureRecognizer::setEnabled(bool enabled) {
    // GTK resets a controller it stops feeding, ending the gesture under way.
    gtk_event_controller_set_propagation_phase(gesture_.get(), enabled ? enabledPhase_ : GTK_PHASE_NONE);
}

bool GtkZoomGestureRecognizer::isEnabled() const {
    return gtk_event_controller_get_propagation_phase(gesture_.get()) != GTK_PHASE_NONE;
}

}  // namespace linuxrt
