/*
 * Finds the places sidebar in a chooser's widget tree and lifts the height request of its scrolled
 * children.
 */
#include "platform/linux/ui/gtk_file_chooser_compat.h"

#include <cstring>

namespace linuxrt {
namespace {

// Depth-first search that tests the widget itself before its children; null when no name matches.
GtkWidget* descendantNamed(GtkWidget* widget, const char* cssName) {
    if (std::strcmp(gtk_widget_get_css_name(widget), cssName) == 0) return widget;
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = descendantNamed(child, cssName)) return found;
    }
    return nullptr;
}

}  // namespace

void letFileChooserSidebarShrink(GtkWidget* chooserDialog) {
    GtkWidget* sidebar = descendantNamed(chooserDialog, "placessidebar");
    if (!sidebar) return;
    for (GtkWidget* child = gtk_widget_get_first_child(sidebar); child; child = gtk_widget_get_next_sibling(child)) {
        if (!GTK_IS_SCROLLED_WINDOW(child)) continue;
        int width = -1;
        gtk_widget_get_size_request(child, &width, nullptr);
        // The setter takes both sizes, so the width just read is written back; -1 removes the
        // height request, leaving the list its own minimum.
        gtk_widget_set_size_request(child, width, -1);
    }
}

}  // namespace linuxrt
