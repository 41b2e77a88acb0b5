#pragma once

#include <gtk/gtk.h>

namespace linuxrt {

// GTK 4.8's file chooser asks 280 pixels of height for its places sidebar
// (a fixed size request on the sidebar's scrolled list), more than a phone
// held sideways leaves a dialog under its title bar and buttons. This lets
// that list shrink and scroll like the rest of the chooser; the sidebar
// stays, at its width. Finds the sidebar by its CSS name, as the type is
// private; a chooser without one is left as it is. It can go once the app
// opens files through GtkFileDialog and the desktop's portal (GTK 4.10).
void letFileChooserSidebarShrink(GtkWidget* chooserDialog);

}  // namespace linuxrt
