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

// GTK 4.8's file chooser comes up at the size its settings saved, or else at
// its natural size: its list's columns side by side (name, location, size,
// type, time), some 880 pixels. It sets that default size as it is realized,
// and the window then keeps at most the screen's size, but its list does not
// shrink with it: its list asks for 280 pixels beside the sidebar and for
// the width of its columns, and its stacks for the width of their widest page
// (other locations, search), so the list runs off the chooser's side, with no
// way to scroll to it. This keeps a chooser within its transient parent: once
// GTK has set its default size, that size is clamped to the parent's; and
// while the chooser is narrower than it would be by itself, its list shows
// the files' names only, ellipsized, and its stacks are as wide as the page
// they show, all coming back as the chooser gets its width back. A chooser
// without a parent or without a list is left as it is. It can go with the
// one above.
void keepFileChooserWithinParent(GtkWidget* chooserDialog);

}  // namespace linuxrt
