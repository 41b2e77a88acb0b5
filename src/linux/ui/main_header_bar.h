#pragma once

#include <gtk/gtk.h>

#include <string>

namespace linuxrt {

// The app window's title bar, the way a GNOME app has it and the only way in
// to the app's own views on a phone without a keyboard: back and reload at
// its start (the window's win.go-back and win.reload, so they follow those
// actions, back greyed out when the page has no history), the page's title,
// and at its end the primary menu: Preferences, Keyboard Shortcuts, About
// `appName` and Quit. It is as tall as the toolkit's own title bar, so it
// takes no more of the page's height than that did, and its buttons are as
// tall as the bar; that style is the main screen's (Main.css), which comes
// with the main interface.
//
// Returns the bar, floating, for gtk_window_set_titlebar.
GtkWidget* makeMainHeaderBar(const std::string& appName);

// The primary menu's accessible name, as a screen reader says it.
const char* mainMenuName();

}  // namespace linuxrt
