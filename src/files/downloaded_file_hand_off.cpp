#include "files/downloaded_file_hand_off.h"

#include "files/media_markers.h"
#include "platform/activity_view_controller.h"

namespace {

// The share sheet offers no saving to the photo library: within the app, the
// photo-album step is the way a file reaches the album.
const std::vector<std::string>& excludedActivityTypes() {
    static const std::vector<std::string> types = {
        platform::UIActivityTypePostToFlickr,
        platform::UIActivityTypePostToWeibo,
        platform::UIActivityTypeMessage,
        platform::UIActivityTypeMail,
        platform::UIActivityTypePrint,
        platform::UIActivityTypeCopyToPasteboard,
        platform::UIActivityTypeAssignToContact,
        platform::UIActivityTypeSaveToCameraRoll,
        platform::UIActivityTypeAddToReadingList,
        platform::UIActivityTypePostToVimeo,
        platform::UIActivityTypePostToTencentWeibo,
    };
    return types;
}

}  // namespace

// A web-engine download reaches the album when the server's name for it
// looks like media, and is offered in the share sheet in any case. The test
// never reads the path: the app's "tsp_" prefix holds the marker "ts" and the
// folders above it are the user's, so any file from any frame would pass.
void DownloadedFileHandOff::handOffWebViewDownload(const DownloadsInFlight& downloads) {
    context_.log.write("download finish");
    if (!downloads.fileDestinationURL()) return;
    const platform::URL fileURL = *downloads.fileDestinationURL();
    const auto& name = downloads.fileDestinationName();
    if (name && media_markers::containsMediaMarker(*name)) saveToPhotoAlbum(fileURL);
    presentShareSheet(fileURL);
}

// Tried as an image first, then as a video; the album reports no outcome.
void DownloadedFileHandOff::saveToPhotoAlbum(const platform::URL& fileURL) {
    const std::string& path = fileURL.path();
    if (auto image = context_.imageCodec.imageWithContentsOfFile(path)) {
        context_.photoAlbum.writeImageToSavedPhotosAlbum(image);
        return;
    }
    context_.log.write("imagePath " + path);
    if (context_.photoAlbum.videoAtPathIsCompatibleWithSavedPhotosAlbum(path)) {
        context_.photoAlbum.saveVideoAtPathToSavedPhotosAlbum(path);
    }
}

void DownloadedFileHandOff::presentShareSheet(const platform::URL& fileURL) {
    auto sheet = std::make_shared<platform::ActivityViewController>(std::vector<platform::URL>{fileURL});
    sheet->setExcludedActivityTypes(excludedActivityTypes());
    if (auto screen = screen_.lock()) screen->presentViewController(sheet, true, nullptr);
}
