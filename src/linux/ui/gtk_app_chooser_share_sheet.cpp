/*
 * Offers shared items to the installed applications in an "Open With" dialog. The first item's
 * content type decides which applications are listed, one row each, and activating a row launches
 * that application with all the items. A heap-allocated ShareSheet carries the files, the
 * applications and the signal connection, and is freed with the dialog. A row's index is also the
 * application's index in the sheet, so the two must stay in the same order.
 */
#include "linux/ui/gtk_app_chooser_share_sheet.h"

#include <adwaita.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <glib/gi18n.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "linux/base/callback_guard.h"
#include "linux/base/gobject_ptr.h"
#include "linux/base/signal_connection.h"
#include "platform/activity_view_controller.h"

namespace linuxrt {
namespace {

// Names both the Cancel button and the dialog's close response, so Escape counts as Cancel.
constexpr const char* kCancel = "cancel";
// The list's most before it scrolls: the dialog stays within a phone held sideways.
constexpr int kMaxListHeight = 160;

// From the file's own bytes and name, as a file manager would.
std::string contentTypeOf(const platform::URL& item) {
    // Desktop entries register for links under this kind of type: an https address gives
    // "x-scheme-handler/https".
    if (!item.isFileURL()) return "x-scheme-handler/" + item.scheme().value_or("unknown");
    unsigned char head[4096];
    ssize_t got = -1;
    const int fd = ::open(item.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // The first 4096 bytes at most are enough for a guess. If the file can't be opened or
        // read, or is empty, got is not above zero and the name alone decides.
        got = ::read(fd, head, sizeof head);
        ::close(fd);
    }
    GCharPtr type(g_content_type_guess(item.path().c_str(), got > 0 ? head : nullptr,
                                       got > 0 ? static_cast<gsize>(got) : 0, nullptr));
    return type ? type.get() : "application/octet-stream";
}

// The applications for a content type, recommended ones first, each once.
std::vector<GObjectPtr<GAppInfo>> applicationsFor(const std::string& type) {
    std::vector<GObjectPtr<GAppInfo>> apps;
    const auto add = [&apps](GList* list) {
        for (GList* item = list; item; item = item->next) {
            // GIO hands over a reference with each element. Adopting it here releases the
            // applications that are skipped, and leaves only the list's own nodes for
            // g_list_free() below.
            auto app = GObjectPtr<GAppInfo>::adopt(G_APP_INFO(item->data));
            bool known = false;
            for (const auto& other : apps) known = known || g_app_info_equal(other.get(), app.get());
            // Applications that ask to be hidden from menus are left out as well as duplicates.
            if (!known && g_app_info_should_show(app.get())) apps.push_back(std::move(app));
        }
        g_list_free(list);
    };
    // The second list repeats the recommended applications: A, B followed by A, B, C gives A, B,
    // C, with the recommended ones still on top.
    add(g_app_info_get_recommended_for_type(type.c_str()));
    add(g_app_info_get_all_for_type(type.c_str()));
    return apps;
}

// What a shown sheet keeps until it closes, whichever way it does.
struct ShareSheet {
    std::vector<GObjectPtr<GFile>> files;
    std::vector<GObjectPtr<GAppInfo>> apps;
    GtkListBox* list = nullptr;
    // The row handler captures this struct, which also holds its connection, so the two end
    // together.
    std::vector<SignalConnection> connections;
};

void launch(GtkWidget* dialog, GAppInfo* app, const ShareSheet& sheet) {
    GList* files = nullptr;
    // Prepending reverses the order, so walking backwards keeps it: files a, b, c give the list a,
    // b, c. The list only borrows the files; the sheet must outlive the call.
    for (auto it = sheet.files.rbegin(); it != sheet.files.rend(); ++it) files = g_list_prepend(files, it->get());
    auto context =
        GObjectPtr<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(gtk_widget_get_display(dialog)));
    GErrorOut error;
    // A failed launch is only logged, and the dialog closes all the same.
    if (!g_app_info_launch(app, files, G_APP_LAUNCH_CONTEXT(context.get()), error.out())) {
        g_warning("share sheet: %s could not open the file: %s", g_app_info_get_name(app), error.message());
    }
    g_list_free(files);
}

GtkWidget* appRow(GAppInfo* app) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_margin_top(box, 10);
    gtk_widget_set_margin_bottom(box, 10);
    gtk_widget_set_margin_start(box, 12);
    gtk_widget_set_margin_end(box, 12);
    GIcon* icon = g_app_info_get_icon(app);
    // An application may have no icon of its own. The icon is borrowed from it, so it is not
    // released here.
    GtkWidget* image = icon ? gtk_image_new_from_gicon(icon) : gtk_image_new_from_icon_name("application-x-executable");
    gtk_image_set_icon_size(GTK_IMAGE(image), GTK_ICON_SIZE_LARGE);
    gtk_box_append(GTK_BOX(box), image);
    GtkWidget* name = gtk_label_new(g_app_info_get_display_name(app));
    // The list never scrolls sideways, so a long name has to shorten or it would widen the dialog.
    gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_END);
    gtk_label_set_xalign(GTK_LABEL(name), 0);
    gtk_widget_set_hexpand(name, TRUE);
    gtk_box_append(GTK_BOX(box), name);
    GtkWidget* row = gtk_list_box_row_new();
    gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row), box);
    return row;
}

}  // namespace

// False means the controller is of another kind. An empty share counts as dealt with: it is logged
// and returns true without a dialog.
bool presentShareSheet(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent,
                       platform::Log& log) {
    auto shared = std::dynamic_pointer_cast<platform::ActivityViewController>(controller);
    if (!shared) return false;
    if (shared->activityItems().empty()) {
        log.write("nothing to share");
        return true;
    }
    // Nothing owns the sheet until it is attached to the dialog near the end, so a return added
    // before that point must delete it.
    auto* sheet = new ShareSheet;
    for (const auto& item : shared->activityItems()) {
        sheet->files.push_back(GObjectPtr<GFile>::adopt(g_file_new_for_uri(item.absoluteString().c_str())));
    }
    // Only the first item's type is looked at. With a picture followed by a PDF, the list holds
    // applications for the picture. The empty case has returned above, so front() is valid.
    sheet->apps = applicationsFor(contentTypeOf(shared->activityItems().front()));

    GCharPtr name(g_file_get_basename(sheet->files.front().get()));
    GtkWidget* widget = adw_message_dialog_new(parent, _("Open With"), name.get());
    auto* dialog = ADW_MESSAGE_DIALOG(widget);
    gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
    adw_message_dialog_add_response(dialog, kCancel, _("Cancel"));
    adw_message_dialog_set_close_response(dialog, kCancel);

    if (sheet->apps.empty()) {
        GtkWidget* none = gtk_label_new(_("No app on this device opens this file."));
        gtk_label_set_wrap(GTK_LABEL(none), TRUE);
        adw_message_dialog_set_extra_child(dialog, none);
    } else {
        GtkWidget* list = gtk_list_box_new();
        sheet->list = GTK_LIST_BOX(list);
        gtk_widget_add_css_class(list, "boxed-list");
        // Rows can still be activated without selection; they just keep no highlight.
        gtk_list_box_set_selection_mode(sheet->list, GTK_SELECTION_NONE);
        // Rows are added in the order of apps and never sorted, which lets the handler below use
        // the row's index to find the application.
        for (const auto& app : sheet->apps) gtk_list_box_append(sheet->list, appRow(app.get()));
        // A tap on an application (or Enter on it) opens the items with it.
        sheet->connections.push_back(connectSignal<void(GtkListBox*, GtkListBoxRow*)>(
            list, "row-activated", [dialog, sheet](GtkListBox*, GtkListBoxRow* row) {
                const int index = gtk_list_box_row_get_index(row);
                if (index >= 0 && static_cast<size_t>(index) < sheet->apps.size()) {
                    launch(GTK_WIDGET(dialog), sheet->apps[static_cast<size_t>(index)].get(), *sheet);
                }
                // Comes after the launch because destroying the dialog can free the sheet, and
                // with it the application and the files. Nothing may use either afterwards.
                gtk_window_destroy(GTK_WINDOW(dialog));
            }));
        GtkWidget* scrolled = gtk_scrolled_window_new();
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        // The pane is as tall as a short list needs and stops growing at kMaxListHeight, where it
        // starts to scroll.
        gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scrolled), TRUE);
        gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), kMaxListHeight);
        gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scrolled), list);
        adw_message_dialog_set_extra_child(dialog, scrolled);
    }
    // The state goes with the dialog, whichever way it closes.
    g_object_set_data_full(G_OBJECT(widget), "vantorell-share-sheet", sheet,
                           [](gpointer data) { delete static_cast<ShareSheet*>(data); });
    gtk_window_present(GTK_WINDOW(widget));
    return true;
}

}  // namespace linuxrt
