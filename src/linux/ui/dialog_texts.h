#pragma once

#include <gtk/gtk.h>

#include <string>

namespace linuxrt {

// The texts of one of the app's message dialogs (AdwMessageDialog), for its
// extra child in place of its own heading and body: the heading in the
// dialog's heading style and the body under it, both wrapping wherever the
// width ends (a word or an address longer than a line included), in a pane
// that scrolls once they outgrow what a phone held sideways leaves them.
// However much a page or a host name says, the dialog keeps to the screen.
// Either text may be empty; the widget is floating.
GtkWidget* scrollingDialogTexts(const std::string& heading, const std::string& body);

}  // namespace linuxrt
