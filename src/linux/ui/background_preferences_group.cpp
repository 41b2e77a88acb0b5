#include "linux/ui/background_preferences_group.h"

#include <adwaita.h>
#include <glib/gi18n.h>

namespace linuxrt {

BackgroundPreferencesGroup::BackgroundPreferencesGroup(BackgroundRunning& background)
    : background_(background), group_(adw_preferences_group_new()) {
    adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group_), _("Background"));
    // libadwaita 1.2 has no switch row: an action row with a switch at its end.
    GtkWidget* row = adw_action_row_new();
    adw_preferences_row_set_title(ADW_PREFERENCES_ROW(row), _("Run in background"));
    GtkWidget* toggle = gtk_switch_new();
    gtk_widget_set_valign(toggle, GTK_ALIGN_CENTER);
    // The switch has no text of its own; read out, it is the row's.
    gtk_accessible_update_property(GTK_ACCESSIBLE(toggle), GTK_ACCESSIBLE_PROPERTY_LABEL, _("Run in background"), -1);
    adw_action_row_add_suffix(ADW_ACTION_ROW(row), toggle);
    adw_action_row_set_activatable_widget(ADW_ACTION_ROW(row), toggle);
    adw_preferences_group_add(ADW_PREFERENCES_GROUP(group_), row);
    row_.reset(row);
    switch_.reset(toggle);
    update();
    switched_ = connectSignal<void(GtkSwitch*, GParamSpec*)>(
        toggle, "notify::active",
        [this](GtkSwitch* changed, GParamSpec*) { background_.setWanted(gtk_switch_get_active(changed)); });
    observer_ = background_.addObserver([this] { update(); });
}

BackgroundPreferencesGroup::~BackgroundPreferencesGroup() {
    background_.removeObserver(observer_);
    switched_.disconnect();
}

void BackgroundPreferencesGroup::update() {
    if (auto toggle = switch_.lock()) {
        // Setting it to what it shows already notifies nothing.
        gtk_switch_set_active(GTK_SWITCH(toggle.get()), background_.wanted());
    }
    if (auto row = row_.lock()) {
        adw_action_row_set_subtitle(ADW_ACTION_ROW(row.get()),
                                    background_.allowed()
                                        ? _("Keep receiving notifications after the window is closed")
                                        : _("The desktop does not let the app run in the background"));
    }
}

}  // namespace linuxrt
