#include "linux/ui/dialog_texts.h"

namespace linuxrt {
namespace {

// The most the texts take of the dialog's height before they scroll: with
// the dialog's buttons and margins it stays within 360 pixels.
constexpr int kMaxTextHeight = 180;

GtkWidget* wrappedLabel(const std::string& text, const char* style) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_xalign(GTK_LABEL(label), 0.5);
    // Wraps at what the dialog gives it, not at a width of its own.
    gtk_label_set_width_chars(GTK_LABEL(label), 1);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 40);
    gtk_widget_add_css_class(label, style);
    return label;
}

}  // namespace

GtkWidget* scrollingDialogTexts(const std::string& heading, const std::string& body) {
    GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    if (!heading.empty()) gtk_box_append(GTK_BOX(texts), wrappedLabel(heading, "title-2"));
    if (!body.empty()) gtk_box_append(GTK_BOX(texts), wrappedLabel(body, "body"));
    GtkWidget* scrolled = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), kMaxTextHeight);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), texts);
    return scrolled;
}

}  // namespace linuxrt
