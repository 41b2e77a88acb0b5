#include "linux/ui/load_error_view.h"

#include <adwaita.h>
#include <glib/gi18n.h>

#include <iterator>
#include <string>
#include <utility>

namespace linuxrt {
namespace {

// The texts are keys of the app's string table, written in English and
// marked for xgettext (N_).
constexpr const char* kStringTable = "Localizable";
constexpr const char* kTryAgain = N_("Try again");
// The full page (a 128-pixel icon, a large title, wide margins) is some 370
// pixels high with a one-line text, more than the 323 that a phone held
// sideways (360) leaves under the title bar: "Try again" was below the fold.
// A window shorter than this gets the compact page without the icon, and the
// button is then in the middle of that phone's screen. Desktop windows are
// taller and keep the full page.
constexpr int kShortWindow = 500;

struct FailureText {
    LoadFailure failure;
    const char* icon;
    const char* title;
    const char* description;
};

constexpr FailureText kFailureTexts[] = {
    {LoadFailure::offline, "network-offline-symbolic", N_("You are offline"),
     N_("Connect to a network. The page opens by itself once the connection is back.")},
    {LoadFailure::nameNotFound, "network-no-route-symbolic", N_("The service could not be found"),
     N_("Its address was not found on the network. The app keeps trying.")},
    {LoadFailure::unreachable, "network-error-symbolic", N_("The service cannot be reached"),
     N_("No connection to it could be made. The page opens as soon as it answers.")},
    {LoadFailure::timedOut, "network-error-symbolic", N_("The service took too long to answer"),
     N_("The page did not arrive in time. The app keeps trying.")},
    {LoadFailure::insecure, "channel-insecure-symbolic", N_("The connection is not secure"),
     N_("The service's identity could not be verified, so the page was not opened.")},
    {LoadFailure::webProcessEnded, "computer-fail-symbolic", N_("The page stopped working"),
     N_("The page closed unexpectedly. Try again to open it once more.")},
    {LoadFailure::other, "dialog-warning-symbolic", N_("The page could not be loaded"),
     N_("The connection to the service broke off. The app keeps trying.")},
};

const FailureText& textFor(LoadFailure failure) {
    for (const auto& text : kFailureTexts) {
        if (text.failure == failure) return text;
    }
    return kFailureTexts[std::size(kFailureTexts) - 1];
}

}  // namespace

LoadErrorView::LoadErrorView(platform::StringTable& texts, std::function<void()> tryAgain)
    : texts_(texts), page_(GObjectPtr<GtkWidget>::sink(adw_status_page_new())) {
    // The page under it may still show the last page, or half of one.
    gtk_widget_add_css_class(page_.get(), "background");
    gtk_widget_set_halign(page_.get(), GTK_ALIGN_FILL);
    gtk_widget_set_valign(page_.get(), GTK_ALIGN_FILL);
    gtk_widget_set_hexpand(page_.get(), TRUE);
    gtk_widget_set_vexpand(page_.get(), TRUE);

    GtkWidget* button = gtk_button_new_with_label(texts_.localizedString(kTryAgain, kStringTable).c_str());
    gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
    gtk_widget_add_css_class(button, "pill");
    gtk_widget_add_css_class(button, "suggested-action");
    adw_status_page_set_child(ADW_STATUS_PAGE(page_.get()), button);
    clicked_ = connectSignal<void(GtkButton*)>(button, "clicked",
                                               [tryAgain = std::move(tryAgain)](GtkButton*) { tryAgain(); });
    realized_ = connectSignal<void(GtkWidget*)>(page_.get(), "realize", [this](GtkWidget*) { followWindow(); });
    unrealized_ =
        connectSignal<void(GtkWidget*)>(page_.get(), "unrealize", [this](GtkWidget*) { windowHeight_.disconnect(); });
    gtk_widget_set_visible(page_.get(), FALSE);
}

void LoadErrorView::followWindow() {
    GtkNative* native = gtk_widget_get_native(page_.get());
    GdkSurface* surface = native ? gtk_native_get_surface(native) : nullptr;
    if (!surface) return;
    // The surface gets its new size from the compositor before the widgets
    // are laid out for it, so the page is laid out once, in the right style.
    windowHeight_ = connectSignal<void(GdkSurface*, GParamSpec*)>(
        surface, "notify::height",
        [this](GdkSurface* window, GParamSpec*) { fitHeight(gdk_surface_get_height(window)); });
    fitHeight(gdk_surface_get_height(surface));
}

void LoadErrorView::fitHeight(int windowHeight) {
    const bool compact = windowHeight > 0 && windowHeight < kShortWindow;
    if (compact == compact_) return;
    compact_ = compact;
    if (compact) {
        gtk_widget_add_css_class(page_.get(), "compact");
    } else {
        gtk_widget_remove_css_class(page_.get(), "compact");
    }
    adw_status_page_set_icon_name(ADW_STATUS_PAGE(page_.get()), compact_ ? nullptr : icon_);
}

void LoadErrorView::show(LoadFailure failure) {
    const FailureText& text = textFor(failure);
    auto* page = ADW_STATUS_PAGE(page_.get());
    icon_ = text.icon;
    adw_status_page_set_icon_name(page, compact_ ? nullptr : icon_);
    adw_status_page_set_title(page, texts_.localizedString(text.title, kStringTable).c_str());
    // The description is Pango markup; a text is plain words.
    GCharPtr description(g_markup_escape_text(texts_.localizedString(text.description, kStringTable).c_str(), -1));
    adw_status_page_set_description(page, description.get());
    gtk_widget_set_visible(page_.get(), TRUE);
    shown_ = failure;
}

void LoadErrorView::hide() {
    gtk_widget_set_visible(page_.get(), FALSE);
    shown_.reset();
}

}  // namespace linuxrt
