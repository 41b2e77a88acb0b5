/*
 * Offers the applications that can open the shared items and launches the chosen one with all of
 * them. presentShareSheet converts the items to GFile objects, takes the content type from the
 * first and leaves the state to the response handler. On OK, responded calls launchChosen while
 * the dialog still exists, since the launch reads the choice and the display from it; the dialog
 * is then destroyed for every response.
 */
#include "platform/linux/ui/gtk_app_chooser_share_sheet.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/activity_view_controller.h"
#include "platform/linux/base/callback_guard.h"
#include "platform/linux/base/gobject_ptr.h"
#include "platform/linux/base/signal_connection.h"

namespace linuxrt {
namespace {

// From the file's own bytes and name, as a file manager would.
std::string contentTypeOf(const platform::URL& item) {
    // Desktop applications register for a URL scheme under this pseudo type: an https link asks
    // for "x-scheme-handler/https".
    if (!item.isFileURL()) return "x-scheme-handler/" + item.scheme().value_or("unknown");
    unsigned char head[4096];
    ssize_t got = -1;
    const int fd = ::open(item.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // The first 4096 bytes at most serve as the sample. If the file cannot be opened or read,
        // or is empty, `got` stays at or below 0 and the guess rests on the name alone.
        got = ::read(fd, head, sizeof head);
        ::close(fd);
    }
    GCharPtr type(g_content_type_guess(item.path().c_str(), got > 0 ? head : nullptr,
                                       got > 0 ? static_cast<gsize>(got) : 0, nullptr));
    return type ? type.get() : "application/octet-stream";
}

struct ShareSheet {
    std::vector<GObjectPtr<GFile>> files;
    platform::Log* log;
};

void launchChosen(GtkDialog* dialog, ShareSheet* sheet) {
    {
        // The chooser returns a new reference, hence adopt. It is null when no application is
        // selected, and then nothing is launched.
        auto app = GObjectPtr<GAppInfo>::adopt(gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog)));
        if (app) {
            // Prepending in reverse keeps the items' order: C, B, A go in and the list reads A, B,
            // C. The list only borrows the pointers from `sheet`, so g_list_free releases its
            // nodes and not the files.
            GList* files = nullptr;
            for (auto it = sheet->files.rbegin(); it != sheet->files.rend(); ++it)
                files = g_list_prepend(files, it->get());
            auto context = GObjectPtr<GdkAppLaunchContext>::adopt(
                gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(dialog))));
            GErrorOut error;
            if (!g_app_info_launch(app.get(), files, G_APP_LAUNCH_CONTEXT(context.get()), error.out())) {
                g_warning("share sheet: %s could not open the file: %s", g_app_info_get_name(app.get()),
                          error.message());
            }
            g_list_free(files);
        }
    }
}

void responded(GtkDialog* dialog, int response, gpointer data) {
    auto* sheet = static_cast<ShareSheet*>(data);
    if (response == GTK_RESPONSE_OK) guarded("share sheet response", [&] { launchChosen(dialog, sheet); });
    gtk_window_destroy(GTK_WINDOW(dialog));
}

}  // namespace

bool presentShareSheet(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent,
                       platform::Log& log) {
    auto sheet = std::dynamic_pointer_cast<platform::ActivityViewController>(controller);
    if (!sheet) return false;
    // An empty sheet still counts as handled, hence true. Returning here also guarantees the first
    // element that the calls to front() below rely on.
    if (sheet->activityItems().empty()) {
        log.write("nothing to share");
        return true;
    }
    auto state = new ShareSheet{{}, &log};
    for (const auto& item : sheet->activityItems()) {
        state->files.push_back(GObjectPtr<GFile>::adopt(g_file_new_for_uri(item.absoluteString().c_str())));
    }
    // One type stands for the whole selection: a photo followed by a text file lists the
    // applications for the photo.
    const std::string type = contentTypeOf(sheet->activityItems().front());
    GtkWidget* dialog = gtk_app_chooser_dialog_new_for_content_type(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type.c_str());
    GCharPtr name(g_file_get_basename(state->files.front().get()));
    gtk_app_chooser_dialog_set_heading(GTK_APP_CHOOSER_DIALOG(dialog), name.get());
    // The state goes with the dialog, whichever way it closes.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(responded), state,
        [](gpointer data, GClosure*) { delete static_cast<ShareSheet*>(data); }, GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(dialog));
    return true;
}

}  // namespace linuxrt
