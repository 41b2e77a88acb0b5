#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/linked_engine_downloads.h"
#include "platform/url.h"

// What FileDownloads keeps of the web-engine downloads under way.
class DownloadsInFlight {
public:
    // The one destination stands for the web-view download that chose last,
    // so an earlier one that finishes later hands off the later one's file.
    const std::optional<platform::URL>& fileDestinationURL() const { return fileDestinationURL_; }
    // The server's name for the file at fileDestinationURL, without the
    // app's own "tsp_<n>" prefix and folder: what the media test reads.
    const std::optional<std::string>& fileDestinationName() const { return fileDestinationName_; }
    const std::optional<platform::URL>& chooseWebViewDestination(platform::URL destination, std::string fileName) {
        fileDestinationURL_ = std::move(destination);
        fileDestinationName_ = std::move(fileName);
        return fileDestinationURL_;
    }

    // Web-view downloads the app refused to give a destination: what the
    // engine reports of them later is the app's own doing.
    void refuseWebViewDownload(const std::shared_ptr<platform::Download>& download) {
        std::erase_if(refused_, [](const auto& held) { return held.expired(); });
        refused_.push_back(download);
    }
    // Whether `download` was refused: whatever the engine reports of it,
    // failed or finished, hands nothing off.
    bool isRefusedWebViewDownload(const std::shared_ptr<platform::Download>& download) const {
        // By ownership, not address, as for linked downloads.
        return std::any_of(refused_.begin(), refused_.end(), [&](const auto& held) {
            return !held.owner_before(download) && !download.owner_before(held);
        });
    }

    // Linked downloads the engine performs keep their own state.
    LinkedEngineDownloads& linkedEngineDownloads() { return linkedEngineDownloads_; }

private:
    std::optional<platform::URL> fileDestinationURL_;
    std::optional<std::string> fileDestinationName_;
    LinkedEngineDownloads linkedEngineDownloads_;
    std::vector<std::weak_ptr<platform::Download>> refused_;
};
