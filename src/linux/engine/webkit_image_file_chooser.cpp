/*
 * Answers a page's image-only file request with the platform's image picker. run declines other
 * requests, and for the rest creates a delegate that holds the engine's request and turns the
 * picker's outcome into a selected path or a cancellation. A shared slot owns the current
 * delegate, while the delegate refers back to the slot only weakly, so neither keeps the other
 * alive in a cycle. Starting a new pick, or destroying the chooser, cancels the one in progress.
 */
#include "linux/engine/webkit_image_file_chooser.h"

#include <optional>
#include <string>
#include <string_view>

#include "linux/base/gobject_ptr.h"
#include "platform/image_picker.h"
#include "platform/picker_info.h"
#include "platform/view_controller_base.h"

namespace linuxrt {
namespace {

class FileChooserPickDelegate;

}  // namespace

// The pick in progress, if any. Its delegate lets go of itself when the pick
// ends; the chooser cancels what is left when it goes.
struct WebKitImageFileChooser::Slot {
    std::shared_ptr<FileChooserPickDelegate> current;
};

namespace {

// Yields a URL only when the entry exists, holds a URL and names a file with a non-empty path; a
// web address counts as no file.
std::optional<platform::URL> pickedFileURL(const platform::PickerInfo& info) {
    const auto it = info.find(platform::UIImagePickerControllerImageURL);
    if (it == info.end()) return std::nullopt;
    const auto* url = std::get_if<platform::URL>(&it->second);
    if (!url || !url->isFileURL() || url->path().empty()) return std::nullopt;
    return *url;
}

// The engine's side of a pick: the picker's delegate until the pick ends.
// Others may keep it longer (the controller remembers the picker's previous
// delegate), so the request is answered at most once whoever calls.
class FileChooserPickDelegate final : public platform::ImagePickerControllerDelegate,
                                      public std::enable_shared_from_this<FileChooserPickDelegate> {
public:
    FileChooserPickDelegate(WebKitFileChooserRequest* request, std::weak_ptr<WebKitImageFileChooser::Slot> slot)
        : request_(GObjectPtr<WebKitFileChooserRequest>::retain(request)), slot_(std::move(slot)) {}
    // A delegate dropped without an outcome still answers the engine; after an answer this does
    // nothing.
    ~FileChooserPickDelegate() override { cancel(); }
    FileChooserPickDelegate(const FileChooserPickDelegate&) = delete;
    FileChooserPickDelegate& operator=(const FileChooserPickDelegate&) = delete;

    void imagePickerControllerDidFinishPickingMediaWithInfo(const std::shared_ptr<platform::ImagePickerController>&,
                                                            const platform::PickerInfo& info) override {
        // The slot may hold the last reference, and leaveSlot drops it while this method is still
        // running.
        const auto keep = shared_from_this();
        if (const auto url = pickedFileURL(info)) {
            select(url->path());
        } else if (request_) {
            g_warning("the picked photo came without a file; the file field is left as it was");
            cancel();
        }
        leaveSlot();
    }

    void imagePickerControllerDidCancel(const std::shared_ptr<platform::ImagePickerController>&) override {
        const auto keep = shared_from_this();
        cancel();
        leaveSlot();
    }

    // An empty request_ marks the request as answered, so repeated calls, or a cancel after a
    // selection, have no effect.
    void cancel() {
        if (!request_) return;
        webkit_file_chooser_request_cancel(request_.get());
        request_.reset();
    }

private:
    void select(const std::string& path) {
        if (!request_) return;
        // The engine expects a null-terminated array; the single path pointer stays valid for the
        // call because the caller owns the string.
        const gchar* files[] = {path.c_str(), nullptr};
        webkit_file_chooser_request_select_files(request_.get(), files);
        request_.reset();
    }

    void leaveSlot() {
        auto slot = slot_.lock();
        // A newer pick may already occupy the slot, and a late callback from an older delegate
        // must not clear it.
        if (slot && slot->current.get() == this) slot->current.reset();
    }

    GObjectPtr<WebKitFileChooserRequest> request_;
    std::weak_ptr<WebKitImageFileChooser::Slot> slot_;
};

}  // namespace

bool acceptsOnlyImages(const gchar* const* mimeTypes) {
    // A request that names no types accepts any file, so it is not an image request.
    if (!mimeTypes || !mimeTypes[0]) return false;
    for (const gchar* const* type = mimeTypes; *type; ++type) {
        const std::string_view mimeType(*type);
        if (!mimeType.starts_with("image/") || mimeType.size() == 6) return false;
    }
    return true;
}

WebKitImageFileChooser::WebKitImageFileChooser() : slot_(std::make_shared<Slot>()) {}

WebKitImageFileChooser::~WebKitImageFileChooser() {
    // Others may still hold the delegate, so its destructor cannot be relied on to cancel now.
    if (slot_->current) slot_->current->cancel();
}

bool WebKitImageFileChooser::run(WebKitFileChooserRequest* request, const std::shared_ptr<platform::View>& webView) {
    // False leaves the request untouched for the caller; every later return is true, because the
    // request is then answered or held by a delegate.
    if (!acceptsOnlyImages(webkit_file_chooser_request_get_mime_types(request))) return false;
    // The page asks again before the last pick ended: that one is given up.
    if (auto earlier = std::move(slot_->current)) earlier->cancel();
    auto delegate = std::make_shared<FileChooserPickDelegate>(request, slot_);
    const auto controller = platform::viewControllerForView(webView);
    if (!controller) {
        g_warning("no view controller holds the web view; the photo field's chooser is cancelled");
        delegate->cancel();
        return true;
    }
    // The slot is filled before the picker is presented, so a pick that ends at once finds itself
    // there and can leave.
    slot_->current = delegate;
    auto picker = std::make_shared<platform::ImagePickerController>();
    picker->setDelegate(delegate);
    controller->presentViewController(picker, true, nullptr);
    return true;
}

}  // namespace linuxrt
