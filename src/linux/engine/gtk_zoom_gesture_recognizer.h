#pragma once

#include <gtk/gtk.h>

#include "linux/base/gobject_ptr.h"
#include "platform/web_view.h"

namespace linuxrt {

// The web engine's own pinch (its GtkGestureZoom) as a gesture recognizer.
// Disabled, it takes no more events: a pinch under way stops there.
class GtkZoomGestureRecognizer final : public platform::GestureRecognizer {
public:
    explicit GtkZoomGestureRecognizer(GtkGestureZoom* gesture);

    void setEnabled(bool enabled) override;
    bool isEnabled() const override;

private:
    GObjectPtr<GtkEventController> gesture_;
    GtkPropagationPhase enabledPhase_;
};

}  // namespace linuxrt
