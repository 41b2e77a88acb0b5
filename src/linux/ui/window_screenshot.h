#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"

namespace linuxrt {

// Saves a PNG of the whole window once the first page has finished loading
// and the splash is hidden, after the page and the window have drawn that
// state; then reports whether the file was written.
class WindowScreenshot {
public:
    WindowScreenshot(std::string path, std::function<void(bool saved)> done);
    WindowScreenshot(const WindowScreenshot&) = delete;
    WindowScreenshot& operator=(const WindowScreenshot&) = delete;
    ~WindowScreenshot();

    void watchContent(WebKitWebView* webView, GtkWidget* splash);
    void setWindow(GtkWindow* window);

private:
    void check();
    void pageDrawn();
    void takePageSnapshot();
    void save(GdkTexture* page);

    std::string path_;
    std::function<void(bool)> done_;
    GObjectPtr<GtkWindow> window_;
    GObjectPtr<WebKitWebView> webView_;
    GObjectPtr<GtkWidget> splash_;
    bool pageLoaded_ = false;
    bool started_ = false;
    guint tickId_ = 0;
    std::vector<SignalConnection> connections_;
    GObjectPtr<GCancellable> cancellable_;
};

}  // namespace linuxrt
