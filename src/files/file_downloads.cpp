#include "files/file_downloads.h"

#include <strings.h>

#include <nlohmann/json.hpp>

#include "files/download_file_name.h"
#include "files/download_space.h"
#include "files/media_markers.h"

namespace {

constexpr const char* kFailedLine = "파일다운로드 실패";
constexpr const char* kEndedLine = "파일다운로드 완료";
constexpr const char* kRefusedNameLine = "download refused: the name gives no usable file name";
constexpr const char* kFallbackFileName = "download";

// Whole percents, truncated; a report outside 0..1 is held to it.
std::string progressPercent(double fractionCompleted) {
    if (!(fractionCompleted > 0)) return "0";
    if (fractionCompleted >= 1) return "100";
    return std::to_string(static_cast<int>(fractionCompleted * 100));
}

std::string printed(const platform::ScriptResult& result) {
    return result ? result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "nil";
}

std::string printed(const std::optional<platform::Error>& error) {
    return error ? error->localizedDescription() : "nil";
}

std::string pathExtension(const platform::URL& url) {
    const std::string name = url.lastPathComponent();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// A cookie a server sets is a credential: its header is named, its value never written.
bool setsCookie(const std::string& fieldName) {
    return strcasecmp(fieldName.c_str(), "Set-Cookie") == 0 || strcasecmp(fieldName.c_str(), "Set-Cookie2") == 0;
}

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

std::string printedHeaders(const std::optional<HeaderFields>& headerFields) {
    if (!headerFields) return "nil";
    std::string text = "[";
    for (const auto& [name, value] : *headerFields) {
        if (text.size() > 1) text += ", ";
        text += name + ": " + (setsCookie(name) ? std::string("(not logged)") : value);
    }
    return text + "]";
}

}  // namespace

bool FileDownloads::hasRoomFor(const HeaderFields& headerFields, const platform::URL& destination) {
    const std::string& path = destination.path();
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const auto why =
        download_space::refusal(download_space::announcedLength(headerFields), context_.fileManager.freeBytes(folder));
    if (!why) return true;
    context_.log.write("download refused: " + *why);
    return false;
}

// Every HTTP-client download goes into the documents directory under one
// name, replacing a file already there, wherever the client held it first;
// one that has no room there is refused once its size is known.
platform::DownloadDestinationCallback FileDownloads::documentsDestination(platform::URL destination) {
    std::weak_ptr<FileDownloads> weakSelf = weak_from_this();
    return [weakSelf, destination = std::move(destination)](const platform::URL&,
                                                            const platform::HTTPURLResponse& response) {
        platform::DownloadDestination chosen{destination, true, true};
        chosen.keepFreeBytes = download_space::kFixedMarginBytes;
        if (auto self = weakSelf.lock()) chosen.refused = !self->hasRoomFor(response.headerFields, destination);
        return chosen;
    };
}

// How a linked download ended, whichever way it was fetched.
struct FileDownloads::LinkedDownloadEnd {
    std::optional<platform::URL> fileURL;
    std::optional<std::string> suggestedFilename;
    // Absent when no response came.
    std::optional<HeaderFields> headerFields;
    bool failed = false;
};

void FileDownloads::downloadNamedFile(const std::string& name, const std::string& url) {
    context_.log.write("name : " + name);
    context_.log.write("url : " + url);

    const auto fileName = download_file_name::decodedFileName(name);
    if (!fileName) {
        context_.log.write(kRefusedNameLine);
        tellPage(DownloadScreen::PageNews::failed);
        return;
    }
    tellPage(DownloadScreen::PageNews::started);
    const auto destination =
        download_file_name::fileURLInDirectory(context_.fileManager.documentsDirectory(), *fileName);

    std::weak_ptr<FileDownloads> weakSelf = weak_from_this();
    context_.httpClient.download(
        url, documentsDestination(destination),
        [weakSelf](double fractionCompleted) {
            if (auto self = weakSelf.lock())
                self->context_.log.write("progress: " + progressPercent(fractionCompleted));
        },
        // The marker test reads the name as the page sent it, not as it is stored.
        [weakSelf, name](const platform::DownloadResponse& response) {
            auto self = weakSelf.lock();
            if (!self) return;
            platform::Log& log = self->context_.log;
            if (response.error) {
                self->tellPage(DownloadScreen::PageNews::failed);
                log.write(kFailedLine);
                return;
            }
            self->tellPage(DownloadScreen::PageNews::completed);
            if (!response.fileURL) return;
            log.write("file url  " + response.fileURL->absoluteString());
            if (media_markers::containsMediaMarker(name)) {
                log.write("image Download Complete");
                self->handOff_.saveToPhotoAlbum(*response.fileURL);
            } else {
                log.write("other Download Complete");
                self->handOff_.presentShareSheet(*response.fileURL);
            }
        });
}

void FileDownloads::downloadLinkedFile(const platform::DownloadResponse& response,
                                       const platform::NavigationAction& navigationAction) {
    // The first download only tells the server's name for the file; whether it
    // failed does not matter, the request is fetched again either way.
    const auto destination =
        linkedDownloadDestination(response.response ? response.response->suggestedFilename : std::nullopt);
    if (!destination) return;

    std::weak_ptr<FileDownloads> weakSelf = weak_from_this();
    context_.httpClient.download(navigationAction.request, documentsDestination(*destination), nullptr,
                                 [weakSelf](const platform::DownloadResponse& second) {
                                     auto self = weakSelf.lock();
                                     if (!self) return;
                                     LinkedDownloadEnd end;
                                     end.fileURL = second.fileURL;
                                     if (second.response) {
                                         end.suggestedFilename = second.response->suggestedFilename;
                                         end.headerFields = second.response->headerFields;
                                     }
                                     end.failed = second.error.has_value();
                                     self->linkedDownloadEnded(end);
                                 });
}

// The server's name for a linked file, in the documents directory; absent
// (and the page told) when the name gives no usable file name.
std::optional<platform::URL> FileDownloads::linkedDownloadDestination(
    const std::optional<std::string>& suggestedFilename) {
    const std::string suggested =
        suggestedFilename && !suggestedFilename->empty() ? *suggestedFilename : std::string("noNameFile");
    const auto fileName = download_file_name::decodedFileName(suggested);
    if (!fileName) {
        context_.log.write(kRefusedNameLine);
        tellPage(DownloadScreen::PageNews::failed);
        return std::nullopt;
    }
    return download_file_name::fileURLInDirectory(context_.fileManager.documentsDirectory(), *fileName);
}

void FileDownloads::linkedDownloadEnded(const LinkedDownloadEnd& end) {
    platform::Log& log = context_.log;
    log.write("response.fileURL?.pathExtension " + (end.fileURL ? pathExtension(*end.fileURL) : "nil"));
    log.write("response.response?.suggestedFilename " + end.suggestedFilename.value_or("nil"));
    // Script results arrive after this download has ended.
    std::weak_ptr<FileDownloads> weakSelf = weak_from_this();
    auto logScriptOutcome = [weakSelf](std::string label) {
        return [weakSelf, label](const platform::ScriptResult& result, const std::optional<platform::Error>& error) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->context_.log.write(label + " data " + printed(result));
            self->context_.log.write(label + " error " + printed(error));
        };
    };
    if (end.failed) {
        log.write(kFailedLine);
        tellPage(DownloadScreen::PageNews::failed, logScriptOutcome("onDownloadFail"));
        log.write(kEndedLine);
        return;
    }
    log.write("response.response?.headers " + printedHeaders(end.headerFields));
    tellPage(DownloadScreen::PageNews::completed, logScriptOutcome("onDownloadComplete"));
    if (end.fileURL) {
        log.write("path" + end.fileURL->path());
        if (media_markers::containsMediaMarker(end.fileURL->lastPathComponent())) {
            handOff_.saveToPhotoAlbum(*end.fileURL);
        } else {
            handOff_.presentShareSheet(*end.fileURL);
        }
    }
    log.write(kEndedLine);
}

// The engine sends such a request once, and writes it where the HTTP
// client's second fetch would have: the page hears the same, the file goes
// to the same place.
std::optional<platform::URL> FileDownloads::decideLinkedEngineDestination(
    const std::shared_ptr<platform::Download>& download, LinkedEngineDownloads::State& state,
    const platform::URLResponse& response, const std::string& suggestedFilename) {
    state.response = response;
    state.destination = linkedDownloadDestination(suggestedFilename);
    if (state.destination && !hasRoomFor(response.headerFields, *state.destination)) {
        tellPage(DownloadScreen::PageNews::failed);
        state.destination.reset();
    }
    state.refused = !state.destination;
    if (state.destination) download->setKeepFreeBytes(download_space::kFixedMarginBytes);
    return state.destination;
}

void FileDownloads::linkedEngineDownloadEnded(const LinkedEngineDownloads::State& state,
                                              const std::optional<platform::Error>& error) {
    if (state.refused) {
        if (error) context_.log.write("download error " + error->localizedDescription());
        return;
    }
    LinkedDownloadEnd end;
    if (state.response) {
        if (!state.response->suggestedFilename.empty()) end.suggestedFilename = state.response->suggestedFilename;
        end.headerFields = state.response->headerFields;
    }
    // Finished before any destination was chosen: nothing was stored.
    end.failed = error.has_value() || !state.destination;
    if (!end.failed) end.fileURL = state.destination;
    linkedDownloadEnded(end);
}

// A linked download the engine performs keeps its own destination; every
// other web-view download shares the last one chosen.
void FileDownloads::decideDestinationUsingResponse(
    const std::shared_ptr<platform::Download>& download, const platform::URLResponse& response,
    const std::string& suggestedFilename, std::function<void(std::optional<platform::URL>)> completionHandler) {
    if (auto* linked = inFlight_.linkedEngineDownloads().find(download)) {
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
        inFlight_.refuseWebViewDownload(download);
        completionHandler(std::nullopt);
        return;
    }
    download->setKeepFreeBytes(download_space::kFixedMarginBytes);
    completionHandler(inFlight_.chooseWebViewDestination(destination, *fileName));
    context_.log.write("download! " + path);
}

void FileDownloads::downloadDidFinish(const std::shared_ptr<platform::Download>& download) {
    if (const auto linked = inFlight_.linkedEngineDownloads().take(download)) {
        linkedEngineDownloadEnded(*linked, std::nullopt);
        return;
    }
    if (inFlight_.isRefusedWebViewDownload(download)) return;
    handOff_.handOffWebViewDownload(inFlight_);
}

// Not resumed nor retried; the page is told only of a linked download.
void FileDownloads::didFailWithError(const std::shared_ptr<platform::Download>& download, const platform::Error& error,
                                     const std::optional<std::vector<unsigned char>>& /*resumeData*/) {
    if (const auto linked = inFlight_.linkedEngineDownloads().take(download)) {
        linkedEngineDownloadEnded(*linked, error);
        return;
    }
    if (inFlight_.isRefusedWebViewDownload(download)) return;
    context_.log.write("download error " + error.localizedDescription());
}

void FileDownloads::tellPage(DownloadScreen::PageNews news, platform::JavaScriptCompletion completion) {
    if (auto screen = screen_.lock()) screen->tellPage(news, std::move(completion));
}
