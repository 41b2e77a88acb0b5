/*
 * Lets the member change remembered permission answers in a window opened through an application
 * action. Activating the action runs present(), which raises the window if one is open and
 * otherwise builds it from kRows and the answers WebPermissions remembers. A combo row writes its
 * new choice straight back to WebPermissions, so there is no save step. The window is held weakly.
 * Its row connections and background group last until it is destroyed, or until this object ends
 * if that comes first.
 */
#include "linux/ui/permission_preferences.h"

#include <adwaita.h>
#include <glib/gi18n.h>

#include "linux/base/callback_guard.h"

namespace linuxrt {
namespace {

struct KindRow {
    PermissionKind kind;
    const char* title;
};

// N_ only marks the titles for extraction, since a constant table cannot be translated; present()
// looks them up with _().
constexpr KindRow kRows[] = {
    {PermissionKind::notifications, N_("Notifications")},
    {PermissionKind::location, N_("Location")},
    {PermissionKind::camera, N_("Camera")},
    {PermissionKind::microphone, N_("Microphone")},
    {PermissionKind::clipboard, N_("Clipboard")},
};

// The rows' choices, in this order.
constexpr PermissionAnswer kChoices[] = {PermissionAnswer::ask, PermissionAnswer::allow, PermissionAnswer::deny};

// Turns an answer into its row position, the inverse of kChoices[selected] in the row handler:
// allow gives 1, deny gives 2. An answer missing from the table falls back to 0, Ask.
guint choiceIndex(PermissionAnswer answer) {
    for (guint i = 0; i < G_N_ELEMENTS(kChoices); ++i) {
        if (kChoices[i] == answer) return i;
    }
    return 0;
}

}  // namespace

PermissionPreferences::PermissionPreferences(GtkApplication* application, WebPermissions& permissions,
                                             BackgroundRunning* background)
    : application_(application),
      permissions_(permissions),
      background_(background),
      action_(GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(kAction, nullptr))) {
    g_signal_connect(action_.get(), "activate", G_CALLBACK(&PermissionPreferences::activated), this);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action_.get()));
    const char* accels[] = {"<Control>comma", nullptr};
    gtk_application_set_accels_for_action(application_, "app.preferences", accels);
}

PermissionPreferences::~PermissionPreferences() {
    const char* none[] = {nullptr};
    gtk_application_set_accels_for_action(application_, "app.preferences", none);
    g_action_map_remove_action(G_ACTION_MAP(application_), kAction);
    // The handler was connected with a bare `this`, so it must not stay on an action that could
    // outlive this object.
    g_signal_handlers_disconnect_by_data(action_.get(), this);
    // Disconnected before the window is destroyed below, so the destroy handler does not run on
    // members already being torn down.
    windowDestroyed_.disconnect();
    rowChanges_.clear();
    backgroundGroup_.reset();
    if (auto window = window_.lock()) gtk_window_destroy(GTK_WINDOW(window.get()));
}

void PermissionPreferences::activated(GSimpleAction*, GVariant*, gpointer self) {
    guarded("preferences", [&] { static_cast<PermissionPreferences*>(self)->present(); });
}

void PermissionPreferences::present() {
    if (auto shown = window_.lock()) {
        gtk_window_present(GTK_WINDOW(shown.get()));
        return;
    }
    // GTK owns a toplevel until it is closed; held strongly here, a closed
    // window would live on, still transient for the app's window, past that
    // window's end.
    GtkWidget* window = adw_preferences_window_new();
    window_.reset(window);
    gtk_window_set_title(GTK_WINDOW(window), _("Preferences"));
    // With no active window, Preferences opens as an ordinary window that blocks nothing.
    if (GtkWindow* parent = gtk_application_get_active_window(application_)) {
        gtk_window_set_transient_for(GTK_WINDOW(window), parent);
        gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    }
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 420);

    GtkWidget* page = adw_preferences_page_new();
    if (background_) {
        backgroundGroup_ = std::make_unique<BackgroundPreferencesGroup>(*background_);
        adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(backgroundGroup_->widget()));
    }
    GtkWidget* group = adw_preferences_group_new();
    adw_preferences_group_set_title(ADW_PREFERENCES_GROUP(group), _("Permissions"));
    adw_preferences_group_set_description(ADW_PREFERENCES_GROUP(group),
                                          _("What the service may use. Ask means you are asked the next time."));
    const char* choices[] = {_("Ask"), _("Allow"), _("Deny"), nullptr};
    for (const auto& row : kRows) {
        GtkWidget* combo = adw_combo_row_new();
        adw_preferences_row_set_title(ADW_PREFERENCES_ROW(combo), _(row.title));
        // The row takes its own reference to the model, so the one held here is dropped at the end
        // of each pass.
        auto model = GObjectPtr<GtkStringList>::adopt(gtk_string_list_new(choices));
        adw_combo_row_set_model(ADW_COMBO_ROW(combo), G_LIST_MODEL(model.get()));
        // Set before the handler is connected: a remembered Deny moves the row from 0 to 2, and
        // that move would otherwise be written back as a change by the member.
        adw_combo_row_set_selected(ADW_COMBO_ROW(combo), choiceIndex(permissions_.remembered(row.kind)));
        rowChanges_.push_back(connectSignal<void(AdwComboRow*, GParamSpec*)>(
            combo, "notify::selected", [this, kind = row.kind](AdwComboRow* changed, GParamSpec*) {
                const guint selected = adw_combo_row_get_selected(changed);
                // A row with nothing selected reports GTK_INVALID_LIST_POSITION, far above the
                // last index 2, and is ignored.
                if (selected < G_N_ELEMENTS(kChoices)) permissions_.remember(kind, kChoices[selected]);
            }));
        adw_preferences_group_add(ADW_PREFERENCES_GROUP(group), combo);
    }
    adw_preferences_page_add(ADW_PREFERENCES_PAGE(page), ADW_PREFERENCES_GROUP(group));
    adw_preferences_window_add(ADW_PREFERENCES_WINDOW(window), ADW_PREFERENCES_PAGE(page));
    // Clears what belongs to the closed window, so that the next present() starts with an empty
    // list of connections.
    windowDestroyed_ = connectSignal<void(GtkWidget*)>(window, "destroy", [this](GtkWidget*) {
        rowChanges_.clear();
        backgroundGroup_.reset();
    });
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace linuxrt
