#pragma once

#include <gtk/gtk.h>

#include "linux/base/drawing_choice.h"

namespace linuxrt {

// The GL renderer GTK gets on `display`, read from a throwaway GL context
// made as GTK makes its own: cheap, since GDK has set up GL for the display
// when it opened it, and it never fails louder than an error text (no
// display, GL turned off, a driver that makes no context). Called after the
// toolkit started and before any window is drawn.
GlRenderer probeGlRenderer(GdkDisplay* display);

}  // namespace linuxrt
