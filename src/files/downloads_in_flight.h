#pragma once

#include <optional>

#include "files/linked_engine_downloads.h"
#include "platform/url.h"

// What the controller keeps of the web-engine downloads under way.
class DownloadsInFlight {
public:
    // The one destination stands for the web-view download that chose last,
    // so an earlier one that finishes later hands off the later one's file.
    const std::optional<platform::URL>& fileDestinationURL() const { return fileDestinationURL_; }
    const std::optional<platform::URL>& chooseWebViewDestination(platform::URL destination) {
        fileDestinationURL_ = std::move(destination);
        return fileDestinationURL_;
    }

    // Linked downloads the engine performs keep their own state.
    LinkedEngineDownloads& linkedEngineDownloads() { return linkedEngineDownloads_; }

private:
    std::optional<platform::URL> fileDestinationURL_;
    LinkedEngineDownloads linkedEngineDownloads_;
};
