/*
 * Runs one print operation at a time, with busy_ held from before the dialog opens until it is
 * cancelled or the operation finishes.
 */
#include "linux/ui/page_printer.h"

#include <string>

namespace linuxrt {

void PagePrinter::print(WebKitWebView* page, GtkWindow* parent) {
    // One at a time: a second dialog would only print the same page again.
    if (busy_) return;
    connections_.clear();
    operation_ = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(page));
    // The engine emits "finished" after "failed" as well, so busy_ is cleared there.
    connections_.push_back(connectSignal<void(WebKitPrintOperation*, GError*)>(
        operation_.get(), "failed", [this](WebKitPrintOperation*, GError* error) {
            log_.write(std::string("printing failed: ") + (error ? error->message : "no reason given"));
        }));
    connections_.push_back(connectSignal<void(WebKitPrintOperation*)>(
        operation_.get(), "finished", [this](WebKitPrintOperation*) { busy_ = false; }));
    // Set before the dialog, whose own main loop can deliver another request.
    busy_ = true;
    if (webkit_print_operation_run_dialog(operation_.get(), parent) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        busy_ = false;
    }
}

}  // namespace linuxrt
