#include "linux/ui/gtk_alert_dialog.h"

#include <adwaita.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "linux/base/callback_guard.h"
#include "linux/ui/dialog_texts.h"
#include "platform/alert_controller.h"

namespace linuxrt {
namespace {

// What a shown dialog keeps: the alert it answers and the entries of its text
// fields. Freed with the dialog's response handler.
struct ShownAlert {
    std::shared_ptr<platform::AlertController> alert;
    std::vector<GtkEntry*> entries;
};

void onResponse(AdwMessageDialog* dialog, const char* response, gpointer data) {
    guarded("alert response", [&] {
        auto* shown = static_cast<ShownAlert*>(data);
        // Responses are the actions' indexes; anything else answers nothing.
        char* end = nullptr;
        const unsigned long index = response ? std::strtoul(response, &end, 10) : 0;
        if (!response || !*response || *end || index >= shown->alert->actions().size()) return;
        const auto& fields = shown->alert->textFields();
        for (size_t i = 0; i < fields.size() && i < shown->entries.size(); ++i) {
            fields[i]->setText(std::string(gtk_editable_get_text(GTK_EDITABLE(shown->entries[i]))));
        }
        shown->alert->tapActionAtIndex(static_cast<size_t>(index));
        gtk_window_destroy(GTK_WINDOW(dialog));
    });
}

// Escape and the window's own close are no answer: the page waits for a button.
gboolean refuseClose(GtkWindow*, gpointer) { return TRUE; }

void freeShownAlert(gpointer data, GClosure*) { delete static_cast<ShownAlert*>(data); }

}  // namespace

bool presentAlertDialog(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent) {
    auto alert = std::dynamic_pointer_cast<platform::AlertController>(controller);
    if (!alert) return false;

    GtkWidget* widget = adw_message_dialog_new(parent, nullptr, nullptr);
    auto* dialog = ADW_MESSAGE_DIALOG(widget);
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    gtk_window_set_deletable(GTK_WINDOW(widget), FALSE);
    g_signal_connect(widget, "close-request", G_CALLBACK(refuseClose), nullptr);

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    // The title in the heading's style, or the message when there is no title.
    const std::string title = alert->title().value_or("");
    const std::string message = alert->message().value_or("");
    gtk_box_append(GTK_BOX(content),
                   title.empty() ? scrollingDialogTexts(message, "") : scrollingDialogTexts(title, message));
    auto* shown = new ShownAlert{alert, {}};
    for (const auto& field : alert->textFields()) {
        GtkWidget* entry = gtk_entry_new();
        gtk_editable_set_text(GTK_EDITABLE(entry), field->text().value_or("").c_str());
        // As narrow as the dialog needs, whatever the page put in it.
        gtk_editable_set_width_chars(GTK_EDITABLE(entry), 1);
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_box_append(GTK_BOX(content), entry);
        shown->entries.push_back(GTK_ENTRY(entry));
    }
    adw_message_dialog_set_extra_child(dialog, content);

    const auto& actions = alert->actions();
    for (size_t i = 0; i < actions.size(); ++i) {
        const std::string id = std::to_string(i);
        adw_message_dialog_add_response(dialog, id.c_str(), actions[i].title().c_str());
    }
    if (!actions.empty()) adw_message_dialog_set_default_response(dialog, "0");
    g_signal_connect_data(widget, "response", G_CALLBACK(onResponse), shown, freeShownAlert, GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(widget));
    return true;
}

}  // namespace linuxrt
