/*
 * Shows a single progress fraction as a bar that fades in and out. Each report of activity either
 * sets the fraction and reveals the bar, or carries no fraction and hides it.
 */
#include "linux/ui/download_progress_bar.h"

#include <glib/gi18n.h>

namespace linuxrt {

DownloadProgressBar::DownloadProgressBar() : revealer_(GObjectPtr<GtkWidget>::sink(gtk_revealer_new())) {
    GtkWidget* bar = gtk_progress_bar_new();
    bar_ = GTK_PROGRESS_BAR(bar);
    gtk_accessible_update_property(GTK_ACCESSIBLE(bar), GTK_ACCESSIBLE_PROPERTY_LABEL, _("Downloads"), -1);
    gtk_revealer_set_transition_type(GTK_REVEALER(revealer_.get()), GTK_REVEALER_TRANSITION_TYPE_CROSSFADE);
    gtk_revealer_set_child(GTK_REVEALER(revealer_.get()), bar);
    gtk_widget_set_valign(revealer_.get(), GTK_ALIGN_END);
    gtk_widget_set_halign(revealer_.get(), GTK_ALIGN_FILL);
    // Clicks pass through to the content underneath, even while the bar shows.
    gtk_widget_set_can_target(revealer_.get(), FALSE);
    gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_.get()), FALSE);
}

void DownloadProgressBar::downloadActivityChanged(std::optional<double> fractionCompleted) {
    if (!fractionCompleted) {
        // The fraction is left alone, so the bar does not jump while it fades out.
        gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_.get()), FALSE);
        return;
    }
    gtk_progress_bar_set_fraction(bar_, *fractionCompleted);
    gtk_revealer_set_reveal_child(GTK_REVEALER(revealer_.get()), TRUE);
}

}  // namespace linuxrt
