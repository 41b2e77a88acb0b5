#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/gobject_weak_ptr.h"
#include "linux/base/key_file_user_defaults.h"
#include "linux/base/signal_connection.h"
#include "linux/ui/page_printer.h"
#include "linux/ui/page_zoom.h"
#include "linux/ui/shortcuts_window.h"
#include "platform/log.h"

namespace linuxrt {

class WebViewOverlay;

// The keys a member uses in a browser tab: reload, back and forward, zoom,
// find, print, quit, and Ctrl+? for a window that lists them all
// (ShortcutsWindow). Each is an action of the window (quitting, of the
// application) with the application's accelerators; the header bar's
// buttons and menu use the same actions. They act on the page that has the
// focus (a pop-up over the main page) or else the main page, through the
// engine's own calls, so every navigation meets the app's policy as any
// other does. Back and forward are enabled while that page has somewhere to
// go, so the header bar's back button greys out with them.
class BrowsingShortcuts {
public:
    // `window` is the app's GtkApplicationWindow, its content an overlay
    // that takes the find bar (see WebViewOverlay). `quitting` hears that the
    // member quit the app rather than closed its window, just before it closes.
    BrowsingShortcuts(GtkApplication* application, GtkWindow* window, KeyFileUserDefaults& defaults, platform::Log& log,
                      std::function<void()> quitting);
    ~BrowsingShortcuts();
    BrowsingShortcuts(const BrowsingShortcuts&) = delete;
    BrowsingShortcuts& operator=(const BrowsingShortcuts&) = delete;

private:
    GSimpleAction* addAction(GActionMap* map, const char* name, void (BrowsingShortcuts::*run)());
    // Back and forward enabled as the current page's history allows.
    void followHistory();
    // The main page first, then any pop-up over it.
    std::vector<WebKitWebView*> pages() const;
    WebKitWebView* currentPage() const;
    // What lies over the window's content, while it has one.
    WebViewOverlay* contentOverlay() const;

    void reload();
    void goBack();
    void goForward();
    void zoomIn();
    void zoomOut();
    void zoomReset();
    void find();
    void findNext();
    void findPrevious();
    void print();
    void quit();
    void showShortcuts();

    GObjectPtr<GtkApplication> application_;
    GObjectPtr<GtkWindow> window_;
    PageZoom zoom_;
    PagePrinter printer_;
    std::function<void()> quitting_;
    ShortcutsWindow shortcutsWindow_;
    GObjectPtr<GSimpleAction> goBack_;
    GObjectPtr<GSimpleAction> goForward_;
    // The page whose history the actions follow, and the connection to it.
    GObjectWeakPtr<WebKitWebView> historyPage_;
    SignalConnection historyChanged_;
    // The actions this object added, by map, to take away with it.
    std::vector<std::pair<GActionMap*, std::string>> added_;
    std::vector<SignalConnection> connections_;
};

}  // namespace linuxrt
