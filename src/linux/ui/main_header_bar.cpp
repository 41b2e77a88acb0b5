#include "linux/ui/main_header_bar.h"

#include <adwaita.h>
#include <glib/gi18n.h>

#include "linux/base/gobject_ptr.h"

namespace linuxrt {
namespace {

// Wide enough for a thumb; the bar's own height gives the rest.
constexpr int kButtonWidth = 44;

GtkWidget* barButton(const char* icon, const char* label, const char* action) {
    GtkWidget* button = gtk_button_new_from_icon_name(icon);
    gtk_actionable_set_action_name(GTK_ACTIONABLE(button), action);
    gtk_widget_set_tooltip_text(button, label);
    gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, label, -1);
    return button;
}

// A button of the bar fills its height and is kButtonWidth wide. A tap leaves the
// focus where it was: the actions act on the page that has it (a pop-up).
void fitForTouch(GtkWidget* button) {
    gtk_widget_set_size_request(button, kButtonWidth, -1);
    gtk_widget_set_valign(button, GTK_ALIGN_FILL);
    gtk_widget_set_focus_on_click(button, FALSE);
}

GObjectPtr<GMenuModel> primaryMenu(const std::string& appName) {
    auto menu = GObjectPtr<GMenu>::adopt(g_menu_new());
    auto first = GObjectPtr<GMenu>::adopt(g_menu_new());
    g_menu_append(first.get(), _("_Preferences"), "app.preferences");
    g_menu_append(first.get(), _("_Keyboard Shortcuts"), "win.show-help-overlay");
    // Translators: %s is the app's name.
    GCharPtr about(g_strdup_printf(_("_About %s"), appName.c_str()));
    g_menu_append(first.get(), about.get(), "app.about");
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(first.get()));
    auto last = GObjectPtr<GMenu>::adopt(g_menu_new());
    g_menu_append(last.get(), _("_Quit"), "app.quit");
    g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(last.get()));
    return GObjectPtr<GMenuModel>::retain(G_MENU_MODEL(menu.get()));
}

}  // namespace

const char* mainMenuName() { return _("Main Menu"); }

GtkWidget* makeMainHeaderBar(const std::string& appName) {
    GtkWidget* bar = adw_header_bar_new();
    // As tall as the toolkit's own title bar (Main.css), so the bar costs
    // the page no more height than the title bar it replaces.
    gtk_widget_add_css_class(bar, "main-header-bar");

    GtkWidget* back = barButton("go-previous-symbolic", _("Back"), "win.go-back");
    GtkWidget* reload = barButton("view-refresh-symbolic", _("Reload"), "win.reload");
    fitForTouch(back);
    fitForTouch(reload);
    adw_header_bar_pack_start(ADW_HEADER_BAR(bar), back);
    adw_header_bar_pack_start(ADW_HEADER_BAR(bar), reload);

    GtkWidget* menuButton = gtk_menu_button_new();
    gtk_menu_button_set_icon_name(GTK_MENU_BUTTON(menuButton), "open-menu-symbolic");
    gtk_menu_button_set_primary(GTK_MENU_BUTTON(menuButton), TRUE);
    auto menu = primaryMenu(appName);
    gtk_menu_button_set_menu_model(GTK_MENU_BUTTON(menuButton), menu.get());
    gtk_widget_set_tooltip_text(menuButton, mainMenuName());
    gtk_accessible_update_property(GTK_ACCESSIBLE(menuButton), GTK_ACCESSIBLE_PROPERTY_LABEL, mainMenuName(), -1);
    fitForTouch(menuButton);
    adw_header_bar_pack_end(ADW_HEADER_BAR(bar), menuButton);
    return bar;
}

}  // namespace linuxrt
