/*
 * Turns an alert controller into a GTK message dialog and carries the answer back to it.
 * presentAlertDialog builds the widgets and hands a ShownAlert to the response signal, which keeps
 * the controller alive as long as the handler is connected. A button's response id is its index in
 * the alert's actions, so onResponse can pass it on directly once it has copied the typed texts
 * back.
 */
#include "platform/linux/ui/gtk_alert_dialog.h"

#include <string>
#include <vector>

#include "platform/alert_controller.h"
#include "platform/linux/base/callback_guard.h"

namespace linuxrt {
namespace {

// What a shown dialog keeps: the alert it answers and the entries of its text
// fields. Freed with the dialog's response handler.
struct ShownAlert {
    std::shared_ptr<platform::AlertController> alert;
    std::vector<GtkEntry*> entries;
};

void onResponse(GtkDialog* dialog, int response, gpointer data) {
    guarded("alert response", [&] {
        auto* shown = static_cast<ShownAlert*>(data);
        // Closing the window is not an answer: the page waits for a button.
        if (response < 0) return;
        // Entries and fields pair up by position; the double bound holds even if the two lists
        // differ in length.
        const auto& fields = shown->alert->textFields();
        for (size_t i = 0; i < fields.size() && i < shown->entries.size(); ++i) {
            fields[i]->setText(std::string(gtk_editable_get_text(GTK_EDITABLE(shown->entries[i]))));
        }
        // The fields are filled before this call, so the action can read what was typed.
        // Destroying the dialog comes last because it drops the handler that owns `shown`.
        shown->alert->tapActionAtIndex(static_cast<size_t>(response));
        gtk_window_destroy(GTK_WINDOW(dialog));
    });
}

void freeShownAlert(gpointer data, GClosure*) { delete static_cast<ShownAlert*>(data); }

}  // namespace

bool presentAlertDialog(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent) {
    auto alert = std::dynamic_pointer_cast<platform::AlertController>(controller);
    if (!alert) return false;

    const std::string title = alert->title().value_or("");
    const std::string message = alert->message().value_or("");
    // Without a title the message takes the heading's place and is not repeated below it. The "%s"
    // format keeps a percent sign in either text literal.
    const bool titled = !title.empty();
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s",
                                               titled ? title.c_str() : message.c_str());
    if (titled && !message.empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
    }
    gtk_window_set_deletable(GTK_WINDOW(dialog), FALSE);

    auto* shown = new ShownAlert{alert, {}};
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
    for (const auto& field : alert->textFields()) {
        GtkWidget* entry = gtk_entry_new();
        gtk_editable_set_text(GTK_EDITABLE(entry), field->text().value_or("").c_str());
        // Enter in a text field presses the default button, which is the first action when there
        // is one.
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_box_append(GTK_BOX(area), entry);
        shown->entries.push_back(GTK_ENTRY(entry));
    }
    const auto& actions = alert->actions();
    for (size_t i = 0; i < actions.size(); ++i) {
        // Indices start at 0 while GTK's own response ids are negative, so the two cannot collide:
        // the third button answers 2.
        gtk_dialog_add_button(GTK_DIALOG(dialog), actions[i].title().c_str(), static_cast<int>(i));
    }
    if (!actions.empty()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    g_signal_connect_data(dialog, "response", G_CALLBACK(onResponse), shown, freeShownAlert, GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(dialog));
    return true;
}

}  // namespace linuxrt
