/*
 * Manages what lies over the web view in a GtkOverlay: error views, a download progress bar and a
 * find bar, the bars made on first use. of() ties one instance to each overlay. Later siblings are
 * drawn on top, so the order of insertion decides what covers what.
 */
#include "linux/ui/web_view_overlay.h"

namespace linuxrt {
namespace {

constexpr const char* kOwnerKey = "vantorell-web-view-overlay";

}  // namespace

WebViewOverlay& WebViewOverlay::of(GtkOverlay* overlay) {
    if (auto* owner = static_cast<WebViewOverlay*>(g_object_get_data(G_OBJECT(overlay), kOwnerKey))) return *owner;
    auto* owner = new WebViewOverlay(overlay);
    // Deletes the owner when the overlay is finalized.
    g_object_set_data_full(G_OBJECT(overlay), kOwnerKey, owner,
                           [](gpointer self) { delete static_cast<WebViewOverlay*>(self); });
    return *owner;
}

WebViewOverlay::WebViewOverlay(GtkOverlay* overlay) : overlay_(overlay) {
    // Finalization is too late to take children out of the overlay, so the bars go at "destroy";
    // the destructor's second release() then finds nothing left.
    destroyed_ = connectSignal<void(GtkWidget*)>(overlay, "destroy", [this](GtkWidget*) { release(); });
}

WebViewOverlay::~WebViewOverlay() { release(); }

void WebViewOverlay::release() {
    findBar_.reset();
    if (progressBar_) remove(progressBar_->widget());
    // The HTTP client holds the bar weakly: it tells nothing more.
    progressBar_.reset();
}

void WebViewOverlay::add(GtkWidget* widget) { gtk_overlay_add_overlay(overlay_, widget); }

void WebViewOverlay::remove(GtkWidget* widget) {
    // A widget that has already left this overlay is passed over.
    if (gtk_widget_get_parent(widget) == GTK_WIDGET(overlay_)) gtk_overlay_remove_overlay(overlay_, widget);
}

void WebViewOverlay::addErrorView(GtkWidget* errorView, GtkWidget* webView) {
    add(errorView);
    // add() puts the view on top of everything; this moves it to just above its page, under an
    // open find bar.
    gtk_widget_insert_after(errorView, GTK_WIDGET(overlay_), webView);
}

void WebViewOverlay::removeErrorView(GtkWidget* errorView) { remove(errorView); }

std::shared_ptr<DownloadProgressBar> WebViewOverlay::progressBar() {
    if (!progressBar_) {
        progressBar_ = std::make_shared<DownloadProgressBar>();
        add(progressBar_->widget());
        // Under the find bar, should that be open already.
        if (findBar_) gtk_widget_insert_before(progressBar_->widget(), GTK_WIDGET(overlay_), findBar_->widget());
    }
    return progressBar_;
}

void WebViewOverlay::openFindBar(WebKitWebView* page) {
    if (!findBar_) {
        findBar_.emplace();
        add(findBar_->widget());
    }
    // Over anything shown since the bar was made (a pop-up's page).
    gtk_widget_insert_before(findBar_->widget(), GTK_WIDGET(overlay_), nullptr);
    findBar_->open(page);
}

void WebViewOverlay::findNext() {
    // Does nothing until openFindBar() has made the bar.
    if (findBar_) findBar_->findNext();
}

void WebViewOverlay::findPrevious() {
    if (findBar_) findBar_->findPrevious();
}

}  // namespace linuxrt
