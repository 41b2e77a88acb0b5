#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>

#include "linux/base/signal_connection.h"
#include "linux/ui/download_progress_bar.h"
#include "linux/ui/find_bar.h"

namespace linuxrt {

// The one owner of what the runtime lays over a web view in the overlay that
// holds it (the window's content, or a pop-up's own overlay), and of their
// stacking order, from the bottom:
//   the web view;
//   its error view, right over the page;
//   the page's own subviews (the splash, a pop-up's "Close" button, pop-ups);
//   the download progress bar;
//   the find bar, raised over anything shown since each time it opens.
// It belongs to the overlay: made the first time it is asked for, and gone
// with the overlay's widgets, before they go.
class WebViewOverlay {
public:
    static WebViewOverlay& of(GtkOverlay* overlay);
    ~WebViewOverlay();
    WebViewOverlay(const WebViewOverlay&) = delete;
    WebViewOverlay& operator=(const WebViewOverlay&) = delete;

    // Puts an error view right over `webView`, a child of the overlay.
    void addErrorView(GtkWidget* errorView, GtkWidget* webView);
    void removeErrorView(GtkWidget* errorView);

    // The progress bar, made on first use. The HTTP client holds it weakly.
    std::shared_ptr<DownloadProgressBar> progressBar();

    // Opens the find bar (made on first use) over everything to find in `page`.
    void openFindBar(WebKitWebView* page);
    // The find bar's next and previous match, when it was ever opened.
    void findNext();
    void findPrevious();

private:
    explicit WebViewOverlay(GtkOverlay* overlay);
    void add(GtkWidget* widget);
    // Takes away what this object laid over the overlay.
    void release();
    void remove(GtkWidget* widget);

    GtkOverlay* overlay_;  // owns this object
    std::shared_ptr<DownloadProgressBar> progressBar_;
    std::optional<FindBar> findBar_;
    // The overlay going: what lies over it goes first, while the page is still there.
    SignalConnection destroyed_;
};

}  // namespace linuxrt
