/*
 * Lays the kGroups table out as a window of titled groups with one row per shortcut. present()
 * raises the window if it is still open and otherwise builds a new one, where keysOf() fills the
 * end of each row. Accelerators are read while the rows are built, so an open window keeps showing
 * the ones it was built with. The window is held weakly, and once it is closed the next present()
 * builds it afresh.
 */
#include "linux/ui/shortcuts_window.h"

#include <adwaita.h>
#include <glib/gi18n.h>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

// A key of the list: an action whose accelerators are the application's, or
// keys of its own (the find bar's, which belong to no action), each
// alternative apart.
struct Shortcut {
    // Null marks an unused slot of a group, which present() skips.
    const char* title;
    const char* action;
    // Unused places are null and skipped; keys given here are shown after the accelerators of
    // `action`, if it has any.
    const char* keys[3];
};

// Shorter groups are padded with empty shortcuts: Zoom fills three slots and leaves the fourth
// without a title. A fifth entry would not compile until the array is made larger.
struct Group {
    const char* title;
    Shortcut shortcuts[4];
};

constexpr Group kGroups[] = {
    {N_("Page"),
     {{N_("Reload"), "win.reload", {}},
      {N_("Back"), "win.go-back", {}},
      {N_("Forward"), "win.go-forward", {}},
      {N_("Print"), "win.print", {}}}},
    {N_("Zoom"),
     {{N_("Zoom in"), "win.zoom-in", {}},
      {N_("Zoom out"), "win.zoom-out", {}},
      {N_("Normal size"), "win.zoom-reset", {}}}},
    {N_("Find in page"),
     {{N_("Find"), "win.find", {}},
      {N_("Next match"), nullptr, {"Return", "<Control>g"}},
      {N_("Previous match"), nullptr, {"<Shift>Return", "<Control><Shift>g"}},
      {N_("Close the find bar"), nullptr, {"Escape"}}}},
    {N_("General"),
     {{N_("Keyboard shortcuts"), "win.show-help-overlay", {}},
      {N_("Preferences"), "app.preferences", {}},
      // The header bar's menu button is the window's primary one.
      {N_("Main Menu"), nullptr, {"F10"}},
      {N_("Quit"), "app.quit", {}}}},
};

// The keys one under the other, so that a row keeps to a phone's width.
GtkWidget* keysOf(GtkApplication* application, const Shortcut& shortcut) {
    GtkWidget* keys = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_set_valign(keys, GTK_ALIGN_CENTER);
    const auto add = [keys](const char* accelerator) {
        GtkWidget* label = gtk_shortcut_label_new(accelerator);
        gtk_widget_set_halign(label, GTK_ALIGN_END);
        gtk_box_append(GTK_BOX(keys), label);
    };
    if (shortcut.action) {
        // GTK returns a new null-terminated array, to be freed here. An action without
        // accelerators gives an empty one, and its row then shows a title and no key.
        GUniquePtr<gchar*> accels(gtk_application_get_accels_for_action(application, shortcut.action));
        for (char** accel = accels.get(); accel && *accel; ++accel) add(*accel);
    }
    for (const char* accel : shortcut.keys) {
        if (accel) add(accel);
    }
    return keys;
}

}  // namespace

ShortcutsWindow::~ShortcutsWindow() {
    // A window the member already closed no longer locks, so only one still open is destroyed
    // here.
    if (auto window = window_.lock()) gtk_window_destroy(GTK_WINDOW(window.get()));
}

void ShortcutsWindow::present(GtkApplication* application, GtkWindow* parent) {
    if (auto shown = window_.lock()) {
        gtk_window_present(GTK_WINDOW(shown.get()));
        return;
    }
    GtkWidget* window = adw_preferences_window_new();
    window_.reset(window);
    gtk_window_set_title(GTK_WINDOW(window), _("Keyboard shortcuts"));
    adw_preferences_window_set_search_enabled(ADW_PREFERENCES_WINDOW(window), FALSE);
    // Without a parent the window stands alone and is not modal.
    if (parent) {
        gtk_window_set_transient_for(GTK_WINDOW(window), parent);
        gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    }
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 560);

    GtkWidget* page = adw_preferences_page_new();
    for (const auto& group : kGroups) {
        GtkWidget* box = adw_preferences_group_new();
        adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(box), _(group.title));
        for (const auto& shortcut : group.shortcuts) {
            if (!shortcut.title) continue;
            GtkWidget* row = adw_action_row_new();
            adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), _(shortcut.title));
            adw_action_row_add_suffix(ADW_ACTION_ROW(row), keysOf(application, shortcut));
            adw_preferences_group_add(ADW_PREFERENCES_GROUP(box), row);
        }
        adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(box));
    }
    adw_preferences_window_add(ADW_PREFERENCES_WINDOW(window), ADW_PREFERENCES_PAGE(page));
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace linuxrt
