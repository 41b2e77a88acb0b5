#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/download_screen.h"
#include "files/downloaded_file_hand_off.h"
#include "files/downloads_in_flight.h"
#include "files/linked_engine_downloads.h"
#include "platform/context.h"
#include "platform/download.h"
#include "platform/error.h"
#include "platform/http_client.h"
#include "platform/navigation_delegate.h"
#include "platform/url.h"

// Every download of a screen: a file the page names, a file a service page
// links, and what the web engine downloads; where each is stored, whether it
// fits, what the page hears of it and where the file goes after. Its screen
// holds it in a std::shared_ptr, so that a download which ends after the
// screen has gone finds nothing to report to.
class FileDownloads : public platform::DownloadDelegate, public std::enable_shared_from_this<FileDownloads> {
public:
    FileDownloads(platform::Context& context, std::weak_ptr<DownloadScreen> screen)
        : context_(context), screen_(screen), handOff_(context, std::move(screen)) {}

    // The destination of the web-view download that chose last.
    const std::optional<platform::URL>& fileDestinationURL() const { return inFlight_.fileDestinationURL(); }

    // A file the page names, fetched by the HTTP client into the documents directory.
    void downloadNamedFile(const std::string& name, const std::string& url);
    // A file a service page links: `response`, of a first fetch, tells the
    // server's name for it, under which the request is fetched again.
    void downloadLinkedFile(const platform::DownloadResponse& response,
                            const platform::NavigationAction& navigationAction);
    // A linked file whose request only the engine could send: `download`
    // takes the linked path when it reports.
    void addLinkedEngineDownload(const std::shared_ptr<platform::Download>& download) {
        inFlight_.linkedEngineDownloads().add(download);
    }

    // The web engine's downloads, as their delegate hears of them: the
    // controller makes this object their delegate.
    void decideDestinationUsingResponse(const std::shared_ptr<platform::Download>& download,
                                        const platform::URLResponse& response, const std::string& suggestedFilename,
                                        std::function<void(std::optional<platform::URL>)> completionHandler) override;
    void downloadDidFinish(const std::shared_ptr<platform::Download>& download) override;
    void didFailWithError(const std::shared_ptr<platform::Download>& download, const platform::Error& error,
                          const std::optional<std::vector<unsigned char>>& resumeData) override;

private:
    void tellPage(DownloadScreen::PageNews news, platform::JavaScriptCompletion completion = nullptr);

    // Whether the size these header fields announce fits the free space of the
    // folder `destination` goes into; when not, says why in one line.
    bool hasRoomFor(const std::vector<std::pair<std::string, std::string>>& headerFields,
                    const platform::URL& destination);
    // An HTTP-client download into `destination`, refused when it has no room.
    platform::DownloadDestinationCallback documentsDestination(platform::URL destination);

    // The linked-download path, shared by the HTTP client's fetch and the engine's download.
    struct LinkedDownloadEnd;
    std::optional<platform::URL> linkedDownloadDestination(const std::optional<std::string>& suggestedFilename);
    void linkedDownloadEnded(const LinkedDownloadEnd& end);
    std::optional<platform::URL> decideLinkedEngineDestination(const std::shared_ptr<platform::Download>& download,
                                                               LinkedEngineDownloads::State& state,
                                                               const platform::URLResponse& response,
                                                               const std::string& suggestedFilename);
    void linkedEngineDownloadEnded(const LinkedEngineDownloads::State& state,
                                   const std::optional<platform::Error>& error);

    platform::Context& context_;
    std::weak_ptr<DownloadScreen> screen_;
    DownloadedFileHandOff handOff_;
    DownloadsInFlight inFlight_;
};
