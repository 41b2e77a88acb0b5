#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"

namespace linuxrt {

// Find in page: a search bar over the top of the content that finds with the
// engine's own find controller (case-insensitive, wrapping round the page)
// and says how many matches the page holds. Closing it (Escape, its close
// button) takes the highlight away and gives the page its focus back.
class FindBar {
public:
    // The bar's place over the content is its owner's (WebViewOverlay).
    FindBar();
    ~FindBar();
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    // Opens the bar to find in `page`; when it is open already, its text is
    // selected to be typed over.
    void open(WebKitWebView* page);
    // To the next or previous match of what the bar holds, when it is open.
    void findNext();
    void findPrevious();

    GtkWidget* widget() const { return bar_.get(); }

private:
    void searchChanged();
    void closed();
    void showCount(guint matches);
    WebKitFindController* finder() const;

    GObjectPtr<GtkWidget> bar_;
    GtkWidget* entry_ = nullptr;
    GtkWidget* count_ = nullptr;
    // The page the bar finds in while it is open.
    GObjectPtr<WebKitWebView> page_;
    std::vector<SignalConnection> pageConnections_;
    std::vector<SignalConnection> connections_;
};

}  // namespace linuxrt
