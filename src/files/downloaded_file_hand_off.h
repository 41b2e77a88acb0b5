#pragma once

#include <memory>

#include "files/download_screen.h"
#include "files/downloads_in_flight.h"
#include "platform/context.h"
#include "platform/url.h"

// Where a downloaded file goes once it is stored: to the photo album when it
// is media, to the share sheet for the member to pass on.
class DownloadedFileHandOff {
public:
    DownloadedFileHandOff(platform::Context& context, std::weak_ptr<DownloadScreen> screen)
        : context_(context), screen_(std::move(screen)) {}

    // The web-view download that chose last (see DownloadsInFlight) has finished.
    void handOffWebViewDownload(const DownloadsInFlight& downloads);
    void saveToPhotoAlbum(const platform::URL& fileURL);
    void presentShareSheet(const platform::URL& fileURL);

private:
    platform::Context& context_;
    std::weak_ptr<DownloadScreen> screen_;
};
