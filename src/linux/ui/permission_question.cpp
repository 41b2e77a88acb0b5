#include "linux/ui/permission_question.h"

#include <adwaita.h>
#include <glib/gi18n.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "linux/ui/dialog_texts.h"

namespace linuxrt {
namespace {

constexpr const char* kAllow = "allow";
constexpr const char* kDeny = "deny";
constexpr const char* kClosed = "closed";

// A format with one %s, the host.
const char* questionFormat(const std::vector<PermissionKind>& kinds) {
    const bool camera = std::find(kinds.begin(), kinds.end(), PermissionKind::camera) != kinds.end();
    const bool microphone = std::find(kinds.begin(), kinds.end(), PermissionKind::microphone) != kinds.end();
    if (camera && microphone) return _("Allow %s to use your camera and microphone?");
    switch (kinds.empty() ? PermissionKind::notifications : kinds.front()) {
        case PermissionKind::notifications: return _("Allow %s to show notifications?");
        case PermissionKind::location: return _("Allow %s to know your location?");
        case PermissionKind::camera: return _("Allow %s to use your camera?");
        case PermissionKind::microphone: return _("Allow %s to use your microphone?");
        case PermissionKind::clipboard: return _("Allow %s to read your clipboard?");
    }
    return _("Allow %s to show notifications?");
}

void enableAnswers(AdwMessageDialog* dialog, bool enabled) {
    adw_message_dialog_set_response_enabled(dialog, kDeny, enabled);
    adw_message_dialog_set_response_enabled(dialog, kAllow, enabled);
}

}  // namespace

PermissionQuestion::PermissionQuestion(GtkWindow* parent, const std::string& host,
                                       const std::vector<PermissionKind>& kinds, Answered answered)
    : kinds_(kinds), answered_(std::move(answered)) {
    GCharPtr heading(g_strdup_printf(questionFormat(kinds), host.c_str()));
    // A toplevel belongs to GTK's list of windows until it is closed: held
    // strongly here, a closed dialog would outlive the window it is
    // transient for.
    // The host is the page's to choose, up to 253 characters: the texts
    // wrap and scroll rather than outgrow the screen.
    GtkWidget* widget = adw_message_dialog_new(parent, nullptr, nullptr);
    adw_message_dialog_set_extra_child(
        ADW_MESSAGE_DIALOG(widget),
        scrollingDialogTexts(heading.get(), _("The app remembers your answer. You can change it in Preferences.")));
    dialog_.reset(widget);
    auto* dialog = ADW_MESSAGE_DIALOG(widget);
    adw_message_dialog_add_response(dialog, kDeny, _("Deny"));
    adw_message_dialog_add_response(dialog, kAllow, _("Allow"));
    adw_message_dialog_set_response_appearance(dialog, kAllow, ADW_RESPONSE_SUGGESTED);
    adw_message_dialog_set_default_response(dialog, kDeny);
    // Each time the dialog comes on screen, the answers wait a moment.
    enableAnswers(dialog, false);
    mapped_ = connectSignal<void(GtkWidget*)>(dialog, "map", [this](GtkWidget*) {
        arming_.start(kArmingDelay, [this] {
            if (auto shown = dialog_.lock()) enableAnswers(ADW_MESSAGE_DIALOG(shown.get()), true);
        });
    });
    unmapped_ = connectSignal<void(GtkWidget*)>(dialog, "unmap", [this](GtkWidget* hidden) {
        arming_.stop();
        enableAnswers(ADW_MESSAGE_DIALOG(hidden), false);
    });
    // Escape or closing the window is no answer to remember.
    adw_message_dialog_set_close_response(dialog, kClosed);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    response_ = connectSignal<void(AdwMessageDialog*, const char*)>(
        dialog, "response", [this](AdwMessageDialog*, const char* response) {
            std::optional<bool> allowed;
            if (response && std::strcmp(response, kAllow) == 0) allowed = true;
            if (response && std::strcmp(response, kDeny) == 0) allowed = false;
            // The answer may end this question: nothing of it is touched after.
            if (auto answeredNow = std::exchange(answered_, nullptr)) answeredNow(allowed);
        });
    gtk_window_present(GTK_WINDOW(dialog));
}

PermissionQuestion::~PermissionQuestion() {
    response_.disconnect();
    mapped_.disconnect();
    unmapped_.disconnect();
    arming_.stop();
    // An answered dialog closes itself once its answer has been given.
    if (!answered_) return;
    if (auto dialog = dialog_.lock()) gtk_window_destroy(GTK_WINDOW(dialog.get()));
}

}  // namespace linuxrt
