/*
 * Translates superview and subview operations into calls on GTK 4 containers, choosing the call by
 * the parent's runtime type, since overlays, boxes and windows each have their own API for
 * children. Attaching and detaching must cover the same container types, or a child could go in
 * and not come out. Geometry goes the other way round from a frame: it is turned into margins,
 * alignment and a size request, which GTK then uses when it lays out the parent.
 */
#include "linux/engine/gtk_widget_view.h"

#include <cmath>

namespace linuxrt {

bool attachChildWidget(GtkWidget* parent, GtkWidget* child) {
    if (GTK_IS_OVERLAY(parent)) {
        // The first child sizes the overlay; later ones stack over it.
        if (gtk_overlay_get_child(GTK_OVERLAY(parent)) == nullptr) {
            gtk_overlay_set_child(GTK_OVERLAY(parent), child);
        } else {
            gtk_overlay_add_overlay(GTK_OVERLAY(parent), child);
        }
        return true;
    }
    if (GTK_IS_BOX(parent)) {
        gtk_box_append(GTK_BOX(parent), child);
        return true;
    }
    if (GTK_IS_WINDOW(parent)) {
        gtk_window_set_child(GTK_WINDOW(parent), child);
        return true;
    }
    g_warning("a %s takes no subviews", G_OBJECT_TYPE_NAME(parent));
    return false;
}

void detachChildWidget(GtkWidget* parent, GtkWidget* child) {
    // A child that has already left this parent, or sits in another one, is left alone.
    if (gtk_widget_get_parent(child) != parent) return;
    if (GTK_IS_OVERLAY(parent)) {
        // The overlay's main child and its stacked children are held separately, so each leaves by
        // the call matching how it was added.
        if (gtk_overlay_get_child(GTK_OVERLAY(parent)) == child) {
            gtk_overlay_set_child(GTK_OVERLAY(parent), nullptr);
        } else {
            gtk_overlay_remove_overlay(GTK_OVERLAY(parent), child);
        }
    } else if (GTK_IS_BOX(parent)) {
        gtk_box_remove(GTK_BOX(parent), child);
    } else if (GTK_IS_WINDOW(parent)) {
        gtk_window_set_child(GTK_WINDOW(parent), nullptr);
    }
}

void raiseChildWidget(GtkWidget* parent, GtkWidget* child) {
    // Children are drawn in list order: the last one is in front.
    if (gtk_widget_get_parent(child) == parent) gtk_widget_insert_before(child, parent, nullptr);
}

void applyFrame(GtkWidget* widget, const platform::Rect& frame, unsigned autoresizingMask,
                const platform::Rect& superviewBounds) {
    // GTK margins are whole and not negative, so 10.6 becomes 11 and -4 becomes 0.
    const auto px = [](double v) { return static_cast<int>(std::lround(std::max(0.0, v))); };
    gtk_widget_set_margin_start(widget, px(frame.x));
    gtk_widget_set_margin_top(widget, px(frame.y));
    const bool flexibleWidth = autoresizingMask & platform::AutoresizingFlexibleWidth;
    const bool flexibleHeight = autoresizingMask & platform::AutoresizingFlexibleHeight;
    // A flexible side keeps its distances to the superview's edges and follows its size.
    if (flexibleWidth) {
        gtk_widget_set_halign(widget, GTK_ALIGN_FILL);
        // In a superview 800 wide, x 20 and width 700 leave an end margin of 80; if the superview
        // grows to 1000, the widget becomes 900 wide.
        gtk_widget_set_margin_end(widget, px(superviewBounds.width - frame.x - frame.width));
    } else {
        gtk_widget_set_halign(widget, GTK_ALIGN_START);
        // Clears the margin an earlier flexible mask may have left.
        gtk_widget_set_margin_end(widget, 0);
    }
    if (flexibleHeight) {
        gtk_widget_set_valign(widget, GTK_ALIGN_FILL);
        gtk_widget_set_margin_bottom(widget, px(superviewBounds.height - frame.y - frame.height));
    } else {
        gtk_widget_set_valign(widget, GTK_ALIGN_START);
        gtk_widget_set_margin_bottom(widget, 0);
    }
    // A size request is a minimum; -1 drops it, so a flexible side can also shrink with the
    // superview.
    gtk_widget_set_size_request(widget, flexibleWidth ? -1 : px(frame.width), flexibleHeight ? -1 : px(frame.height));
}

platform::Rect widgetBounds(GtkWidget* widget) {
    return platform::Rect{0, 0, static_cast<double>(gtk_widget_get_width(widget)),
                          static_cast<double>(gtk_widget_get_height(widget))};
}

}  // namespace linuxrt
