#include "linux/ui/gtk_file_chooser_image_picker.h"

#include <gdk/gdk.h>
#include <glib/gi18n.h>

#include <string>

#include "linux/base/callback_guard.h"
#include "linux/base/gobject_ptr.h"
#include "linux/desktop/pixbuf_image_codec.h"
#include "linux/ui/gtk_file_chooser_compat.h"
#include "platform/picker_info.h"

namespace linuxrt {
namespace {

constexpr const char* kMediaTypeImage = "public.image";
constexpr const char* kPasteLabel = N_("Paste image");
// A response of our own, apart from GTK's negative predefined ones.
constexpr int kPasteResponse = 1;

struct ContentFormatsDeleter {
    void operator()(GdkContentFormats* formats) const { gdk_content_formats_unref(formats); }
};
using ContentFormatsPtr = std::unique_ptr<GdkContentFormats, ContentFormatsDeleter>;

// Whether the clipboard offers something GDK can turn into a texture (PNG,
// JPEG ... from another application, or a texture from this one).
bool clipboardHoldsImage(GdkClipboard* clipboard) {
    GdkContentFormats* offered = gdk_clipboard_get_formats(clipboard);
    if (!offered) return false;
    ContentFormatsPtr readable(gdk_content_formats_union_deserialize_gtypes(gdk_content_formats_ref(offered)));
    return gdk_content_formats_contain_gtype(readable.get(), GDK_TYPE_TEXTURE);
}

void clipboardChanged(GdkClipboard* clipboard, gpointer button) {
    gtk_widget_set_sensitive(GTK_WIDGET(button), clipboardHoldsImage(clipboard));
}

// What a shown chooser needs once the person has answered. It goes with
// the dialog, whichever way the dialog ends.
struct ShownPicker {
    std::shared_ptr<platform::ImagePickerController> picker;
    platform::Log* log;
    platform::ImageCodec* codec;
};

// A clipboard read under way; the picker waits for its outcome.
struct ClipboardRead {
    std::shared_ptr<platform::ImagePickerController> picker;
    platform::Log* log;
};

void clipboardTextureRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ClipboardRead> read(static_cast<ClipboardRead*>(data));
    GErrorOut error;
    auto texture =
        GObjectPtr<GdkTexture>::adopt(gdk_clipboard_read_texture_finish(GDK_CLIPBOARD(source), result, error.out()));
    guarded("clipboard image", [&] {
        GObjectPtr<GdkPixbuf> pixbuf;
        if (texture) pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_get_from_texture(texture.get()));
        if (!pixbuf) {
            read->log->write(std::string("the clipboard's image could not be read; the photo pick is cancelled") +
                             (error ? std::string(": ") + error.message() : std::string()));
            read->picker->cancel();
            return;
        }
        const platform::PickerInfo info{
            {platform::UIImagePickerControllerOriginalImage,
             std::shared_ptr<platform::Image>(std::make_shared<PixbufImage>(std::move(pixbuf), ""))},
            {platform::UIImagePickerControllerMediaType, std::string(kMediaTypeImage)}};
        read->picker->finishPickingMediaWithInfo(info);
    });
}

// The chosen file as a pick; absent for a file that is not on this machine.
std::optional<platform::PickerInfo> pickedFile(GtkFileChooser* chooser, const ShownPicker& shown) {
    auto file = GObjectPtr<GFile>::adopt(gtk_file_chooser_get_file(chooser));
    if (!file) return std::nullopt;
    GCharPtr path(g_file_get_path(file.get()));
    if (!path) return std::nullopt;
    platform::PickerInfo info{{platform::UIImagePickerControllerImageURL, platform::URL::fileURLWithPath(path.get())},
                              {platform::UIImagePickerControllerMediaType, std::string(kMediaTypeImage)}};
    if (auto image = shown.codec->imageWithContentsOfFile(path.get())) {
        info.insert_or_assign(platform::UIImagePickerControllerOriginalImage, std::move(image));
    }
    return info;
}

void responded(GtkDialog* dialog, int response, gpointer data) {
    guarded("image picker response", [&] {
        // Destroying the dialog frees `shown`: what is needed is copied first.
        const ShownPicker shown = *static_cast<ShownPicker*>(data);
        std::optional<platform::PickerInfo> picked;
        if (response == GTK_RESPONSE_ACCEPT) {
            picked = pickedFile(GTK_FILE_CHOOSER(dialog), shown);
            if (!picked) shown.log->write("the chosen file is not a local file; the photo pick is cancelled");
        }
        GdkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(dialog));
        gtk_window_destroy(GTK_WINDOW(dialog));
        if (response == kPasteResponse) {
            gdk_clipboard_read_texture_async(clipboard, nullptr, clipboardTextureRead,
                                             new ClipboardRead{shown.picker, shown.log});
        } else if (picked) {
            shown.picker->finishPickingMediaWithInfo(*picked);
        } else {
            shown.picker->cancel();
        }
    });
}

void startInPictures(GtkFileChooser* chooser) {
    const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    if (!pictures || !g_file_test(pictures, G_FILE_TEST_IS_DIR)) return;
    auto folder = GObjectPtr<GFile>::adopt(g_file_new_for_path(pictures));
    GErrorOut error;
    // A folder it cannot show leaves the chooser where it starts by itself.
    gtk_file_chooser_set_current_folder(chooser, folder.get(), error.out());
}

}  // namespace

bool presentImagePicker(const std::shared_ptr<platform::PresentableController>& controller, GtkWindow* parent,
                        platform::Log& log, platform::ImageCodec& codec) {
    auto picker = std::dynamic_pointer_cast<platform::ImagePickerController>(controller);
    if (!picker) return false;

    // Its buttons in a row under the files: in a header bar they would share
    // it with the chooser's own location field, wider than a phone.
    GtkWidget* dialog = GTK_WIDGET(g_object_new(GTK_TYPE_FILE_CHOOSER_DIALOG, "title", _("Choose a photo"), "action",
                                                GTK_FILE_CHOOSER_ACTION_OPEN, "use-header-bar", FALSE, nullptr));
    if (parent) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_dialog_add_button(GTK_DIALOG(dialog), _("_Cancel"), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), _("_Open"), GTK_RESPONSE_ACCEPT);
    letFileChooserSidebarShrink(dialog);
    keepFileChooserWithinParent(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);

    auto filter = GObjectPtr<GtkFileFilter>::adopt(gtk_file_filter_new());
    gtk_file_filter_set_name(filter.get(), _("Images"));
    gtk_file_filter_add_pixbuf_formats(filter.get());
    gtk_file_filter_add_mime_type(filter.get(), "image/*");
    gtk_file_chooser_add_filter(chooser, filter.get());
    gtk_file_chooser_set_filter(chooser, filter.get());
    startInPictures(chooser);

    GtkWidget* paste = gtk_dialog_add_button(GTK_DIALOG(dialog), _(kPasteLabel), kPasteResponse);
    GdkClipboard* clipboard = gtk_widget_get_clipboard(dialog);
    gtk_widget_set_sensitive(paste, clipboardHoldsImage(clipboard));
    // Ends with the button, so with the dialog.
    g_signal_connect_object(clipboard, "changed", G_CALLBACK(clipboardChanged), paste, GConnectFlags(0));

    g_signal_connect_data(
        dialog, "response", G_CALLBACK(responded), new ShownPicker{picker, &log, &codec},
        [](gpointer data, GClosure*) { delete static_cast<ShownPicker*>(data); }, GConnectFlags(0));
    gtk_window_present(GTK_WINDOW(dialog));
    return true;
}

}  // namespace linuxrt
