#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "platform/log.h"

namespace linuxrt {

// Prints a page (a receipt, say) through the engine's print operation: the
// desktop's print dialog over the window, then the printing the member asked for.
class PagePrinter {
public:
    explicit PagePrinter(platform::Log& log) : log_(log) {}
    PagePrinter(const PagePrinter&) = delete;
    PagePrinter& operator=(const PagePrinter&) = delete;

    // Returns when the dialog is closed; printing goes on after that.
    void print(WebKitWebView* page, GtkWindow* parent);

private:
    platform::Log& log_;
    // The last operation, kept while it prints (until the next one starts),
    // and what follows it.
    GObjectPtr<WebKitPrintOperation> operation_;
    std::vector<SignalConnection> connections_;
    bool busy_ = false;
};

}  // namespace linuxrt
