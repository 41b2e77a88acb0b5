#include "files/download_file_name.h"
#include "files/download_space.h"
#include "web/view_controller.h"

namespace {
constexpr const char* kFallbackFileName = "download";
}

// A linked download the engine performs keeps its own destination; every
// other web-view download shares the last one chosen.
void ViewController::decideDestinationUsingResponse(
    const std::shared_ptr<platform::Download>& download, const platform::URLResponse& response,
    const std::string& suggestedFilename, std::function<void(std::optional<platform::URL>)> completionHandler) {
    if (auto* linked = downloads_.linkedEngineDownloads().find(download)) {
        completionHandler(decideLinkedEngineDestination(download, *linked, response, suggestedFilename));
        return;
    }
    auto fileName = download_file_name::lastComponent(suggestedFilename);
    if (!fileName) {
        context_.log.write("download: the suggested name gives no usable file name, saving as \"" +
                           std::string(kFallbackFileName) + "\"");
        fileName = kFallbackFileName;
    }
    // The separator is added even after a directory path that ends with one.
    const std::string path = context_.fileManager.temporaryDirectory() + "/" + "tsp_" +
                             std::to_string(context_.random.uniform(999)) + *fileName;
    const auto destination = platform::URL::fileURLWithPath(path);
    // Refused, the engine drops the download; the failure it reports then is
    // the app's own doing and goes unlogged.
    if (!hasRoomFor(response.headerFields, destination)) {
        downloads_.refuseWebViewDownload(download);
        completionHandler(std::nullopt);
        return;
    }
    download->setKeepFreeBytes(download_space::kFixedMarginBytes);
    completionHandler(downloads_.chooseWebViewDestination(destination, *fileName));
    context_.log.write("download! " + path);
}

void ViewController::downloadDidFinish(const std::shared_ptr<platform::Download>& download) {
    if (const auto linked = downloads_.linkedEngineDownloads().take(download)) {
        linkedEngineDownloadEnded(*linked, std::nullopt);
        return;
    }
    if (downloads_.isRefusedWebViewDownload(download)) return;
    handOffWebViewDownload();
}

// Not resumed nor retried; the page is told only of a linked download.
void ViewController::didFailWithError(const std::shared_ptr<platform::Download>& download, const platform::Error& error,
                                      const std::optional<std::vector<unsigned char>>& /*resumeData*/) {
    if (const auto linked = downloads_.linkedEngineDownloads().take(download)) {
        linkedEngineDownloadEnded(*linked, error);
        return;
    }
    if (downloads_.isRefusedWebViewDownload(download)) return;
    context_.log.write("download error " + error.localizedDescription());
}
