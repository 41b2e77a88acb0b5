#pragma once

#include <gio/gio.h>

#include <string>
#include <string_view>

namespace linuxrt {

// Whether the desktop reads a notification's body as markup. GLib hands the
// body over as it is: to GNOME Shell (org.gtk.Notifications), which shows it
// as text, or, where the session has none, to the freedesktop daemon, which
// renders tags, links and images in it when it advertises "body-markup". A
// push message is text from outside: it must not bring a link the app's rules
// never see, nor make the desktop fetch an image.
bool desktopReadsBodyAsMarkup(GDBusConnection* bus);

// `text` as markup that shows as itself.
std::string escapedAsMarkup(std::string_view text);

}  // namespace linuxrt
