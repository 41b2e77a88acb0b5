/*
 * Stands between an image picker and its earlier delegate. A pick that has an image but no file
 * URL is encoded as JPEG, written to the temporary directory and given that file's URL; other
 * picks pass through unchanged. On each path the earlier delegate, if there is one, is put back on
 * the picker before it hears the result, so the picker must be adopted again before another pick
 * can be caught.
 */
#include "files/photo_picking.h"

#include <memory>
#include <string>

namespace {

constexpr const char* kComplete = "complete! ";
constexpr const char* kPhotoURL = "photoURL : ";
constexpr const char* kJpegExtension = ".jpeg";
constexpr double kJpegQuality = 0.3;

// Null both when the key is absent and when its value holds another type, since get_if tests the
// type without throwing.
std::shared_ptr<platform::Image> pickedImage(const platform::PickerInfo& info) {
    const auto it = info.find(platform::UIImagePickerControllerOriginalImage);
    if (it == info.end()) return nullptr;
    const auto* image = std::get_if<std::shared_ptr<platform::Image>>(&it->second);
    return image ? *image : nullptr;
}

// The delegate the picker had before gets its role back, then the result.
void handOnPick(const std::shared_ptr<platform::ImagePickerControllerDelegate>& previous,
                const std::shared_ptr<platform::ImagePickerController>& picker, const platform::PickerInfo& info) {
    if (!previous) return;
    if (picker) picker->setDelegate(previous);
    if (previous->respondsToDidFinishPickingMediaWithInfo()) {
        previous->imagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
    }
}

}  // namespace

void PhotoPicking::didFinishPickingMediaWithInfo(const std::shared_ptr<platform::ImagePickerController>& picker,
                                                 const platform::PickerInfo& info) {
    context_.log.write(kComplete + platform::describePickerInfo(info));
    // The field is read now: handing on may present the next picker.
    const auto previous = handOver_.previmagePickerController();
    // A pick that already names a file is not encoded again.
    if (info.count(platform::UIImagePickerControllerImageURL)) {
        handOnPick(previous, picker, info);
        return;
    }
    const auto image = pickedImage(info);
    if (!image) {
        handOnPick(previous, picker, info);
        return;
    }
    // A fresh UUID for each pick keeps one upload's file from replacing another's.
    const std::string fileName = context_.random.uuidString() + kJpegExtension;
    // The temporary directory's path ends with a separator.
    const std::string path = context_.fileManager.temporaryDirectory() + fileName;
    const auto jpeg = context_.imageCodec.jpegRepresentation(*image, kJpegQuality);
    if (!jpeg) {
        context_.log.write("the picked image could not be encoded as JPEG; the pick is handed on as it came");
        handOnPick(previous, picker, info);
        return;
    }
    // Whether the write succeeded is not checked: the page learns of a
    // missing file when it reads it.
    context_.fileManager.writeData(*jpeg, path, true);
    const platform::URL fileURL = platform::URL::fileURLWithPath(path);
    context_.log.write(kPhotoURL + fileURL.absoluteString());
    // The received info is const, so the URL goes into a copy, which keeps the other entries of
    // the pick.
    platform::PickerInfo withFile = info;
    withFile.insert_or_assign(platform::UIImagePickerControllerImageURL, fileURL);
    handOnPick(previous, picker, withFile);
}

// Cancelling follows the same order as a pick: the delegate is restored even when it does not
// respond to the cancel call.
void PhotoPicking::didCancel(const std::shared_ptr<platform::ImagePickerController>& picker) {
    const auto previous = handOver_.previmagePickerController();
    if (!previous) return;
    if (picker) picker->setDelegate(previous);
    if (previous->respondsToDidCancel()) previous->imagePickerControllerDidCancel(picker);
}
