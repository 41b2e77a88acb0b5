/*
 * Downloads files through the HTTP client into the documents directory, then passes each one to
 * the photo album or the share sheet. One entry point starts from a name and URL the page gave;
 * the other starts from a finished first download and fetches the navigation's request again under
 * the name the server suggested. Both first turn the name into a usable file name and tell the
 * page of a failure when there is none. The callbacks hold the controller weakly, so once it is
 * gone a finished download is neither reported nor handed on.
 */
#include <nlohmann/json.hpp>
#include <strings.h>

#include "files/download_file_name.h"
#include "files/media_markers.h"
#include "web/page_scripts.h"
#include "web/view_controller.h"

namespace {

constexpr const char* kFailedLine = "파일다운로드 실패";
constexpr const char* kEndedLine = "파일다운로드 완료";
constexpr const char* kRefusedNameLine = "download refused: the name gives no usable file name";

// Every HTTP-client download goes into the documents directory under one
// name, replacing a file already there, wherever the client held it first.
platform::DownloadDestinationCallback toDestination(platform::URL destination) {
    // The URL is moved into the callback, which therefore owns it and does not depend on the
    // caller's local still existing. What the client passes in is ignored, so neither a redirect
    // nor a response header can change where the file goes.
    return [destination = std::move(destination)](const platform::URL&, const platform::HTTPURLResponse&) {
        return platform::DownloadDestination{destination, true, true};
    };
}

// Whole percents, truncated; a report outside 0..1 is held to it.
std::string progressPercent(double fractionCompleted) {
    // Written as a negated comparison so that NaN also ends here: it fails every comparison, and
    // converting it to int below would be undefined.
    if (!(fractionCompleted > 0)) return "0";
    if (fractionCompleted >= 1) return "100";
    // Truncating keeps "100" for a fraction of 1 or more: 0.999 gives "99".
    return std::to_string(static_cast<int>(fractionCompleted * 100));
}

std::string printed(const platform::ScriptResult& result) {
    // By default dump() throws on a string that is not valid UTF-8; the replace handler
    // substitutes such bytes, so a log line cannot end the callback with an exception.
    return result ? result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "nil";
}

std::string printed(const std::optional<platform::Error>& error) {
    return error ? error->localizedDescription() : "nil";
}

std::string pathExtension(const platform::URL& url) {
    const std::string name = url.lastPathComponent();
    const auto dot = name.rfind('.');
    // Only what follows the last dot counts: "a.tar.gz" gives "gz", while "a" and "a." both give
    // an empty string.
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// A cookie a server sets is a credential: its header is named, its value never written.
bool setsCookie(const std::string& fieldName) {
    // Header names are case-insensitive in HTTP, so "set-cookie" has to match too.
    return strcasecmp(fieldName.c_str(), "Set-Cookie") == 0 || strcasecmp(fieldName.c_str(), "Set-Cookie2") == 0;
}

std::string printedHeaders(const std::optional<platform::HTTPURLResponse>& response) {
    if (!response) return "nil";
    std::string text = "[";
    for (const auto& [name, value] : response->headerFields) {
        // A size above 1 means a header already follows the bracket, so the separator goes before
        // each one but the first: "[A: 1, B: 2]".
        if (text.size() > 1) text += ", ";
        text += name + ": " + (setsCookie(name) ? std::string("(not logged)") : value);
    }
    return text + "]";
}

}  // namespace

void ViewController::downloadNamedFile(const std::string& name, const std::string& url) {
    context_.log.write("name : " + name);
    context_.log.write("url : " + url);
    const auto wv = webview.lock();

    // Checked before the start script runs, so for a refused name the page hears of a failure
    // without a start, and no request is made.
    const auto fileName = download_file_name::decodedFileName(name);
    if (!fileName) {
        context_.log.write(kRefusedNameLine);
        if (wv) wv->evaluateJavaScript(page_scripts::kDownloadFail, nullptr);
        return;
    }
    if (wv) wv->evaluateJavaScript(page_scripts::kDownloadStart, nullptr);
    const auto destination =
        download_file_name::fileURLInDirectory(context_.fileManager.documentsDirectory(), *fileName);

    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    context_.httpClient.download(
        url, toDestination(destination),
        [weakSelf](double fractionCompleted) {
            if (auto self = weakSelf.lock()) self->context_.log.write("progress: " + progressPercent(fractionCompleted));
        },
        // The marker test reads the name as the page sent it, not as it is stored.
        [weakSelf, name](const platform::DownloadResponse& response) {
            // The strong reference lasts to the end of the callback, which keeps the log and the
            // controller valid through the calls below.
            auto self = weakSelf.lock();
            if (!self) return;
            platform::Log& log = self->context_.log;
            const auto wv = self->webview.lock();
            if (response.error) {
                if (wv) wv->evaluateJavaScript(page_scripts::kDownloadFail, nullptr);
                log.write(kFailedLine);
                return;
            }
            // The error alone decides what the page is told; a missing file URL only skips the
            // hand-off that follows.
            if (wv) wv->evaluateJavaScript(page_scripts::kDownloadComplete, nullptr);
            if (!response.fileURL) return;
            log.write("file url  " + response.fileURL->absoluteString());
            if (media_markers::containsMediaMarker(name)) {
                log.write("image Download Complete");
                self->saveToPhotoAlbum(*response.fileURL);
            } else {
                log.write("other Download Complete");
                self->presentShareSheet(*response.fileURL);
            }
        });
}

void ViewController::downloadLinkedFile(const platform::DownloadResponse& response,
                                        const platform::NavigationAction& navigationAction) {
    // The first download only tells the server's name for the file; whether it
    // failed does not matter, the request is fetched again either way.
    std::string suggested = "noNameFile";
    // An absent response, an absent name and an empty name all keep the placeholder, which then
    // passes through the same decoding as a server's name.
    if (response.response && response.response->suggestedFilename && !response.response->suggestedFilename->empty()) {
        suggested = *response.response->suggestedFilename;
    }
    const auto fileName = download_file_name::decodedFileName(suggested);
    if (!fileName) {
        context_.log.write(kRefusedNameLine);
        if (auto wv = webview.lock()) wv->evaluateJavaScript(page_scripts::kDownloadFail, nullptr);
        return;
    }
    const auto destination =
        download_file_name::fileURLInDirectory(context_.fileManager.documentsDirectory(), *fileName);

    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // The navigation's whole request is sent again, not just its URL. No progress callback is
    // given, so this path logs no percentages.
    context_.httpClient.download(
        navigationAction.request, toDestination(destination), nullptr,
        [weakSelf](const platform::DownloadResponse& second) {
            auto self = weakSelf.lock();
            if (!self) return;
            platform::Log& log = self->context_.log;
            const auto wv = self->webview.lock();
            // Logged ahead of the error check, so that a failed download leaves these details in
            // the log too.
            log.write("response.fileURL?.pathExtension " + (second.fileURL ? pathExtension(*second.fileURL) : "nil"));
            log.write("response.response?.suggestedFilename " +
                      (second.response && second.response->suggestedFilename ? *second.response->suggestedFilename
                                                                             : std::string("nil")));
            // Script results arrive after this completion has ended.
            auto logScriptOutcome = [weakSelf](std::string label) {
                // The inner callback carries its own copies of the label and the weak pointer, and
                // locks again because the controller may have gone in the meantime.
                return [weakSelf, label](const platform::ScriptResult& result, const std::optional<platform::Error>& error) {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    self->context_.log.write(label + " data " + printed(result));
                    self->context_.log.write(label + " error " + printed(error));
                };
            };
            if (second.error) {
                log.write(kFailedLine);
                if (wv) wv->evaluateJavaScript(page_scripts::kDownloadFail, logScriptOutcome("onDownloadFail"));
                log.write(kEndedLine);
                return;
            }
            log.write("response.response?.headers " + printedHeaders(second.response));
            if (wv) wv->evaluateJavaScript(page_scripts::kDownloadComplete, logScriptOutcome("onDownloadComplete"));
            if (second.fileURL) {
                log.write("path" + second.fileURL->path());
                // Here the marker is looked for in the name of the saved file, whereas
                // downloadNamedFile() tests the name before decoding.
                if (media_markers::containsMediaMarker(second.fileURL->lastPathComponent())) {
                    self->saveToPhotoAlbum(*second.fileURL);
                } else {
                    self->presentShareSheet(*second.fileURL);
                }
            }
            log.write(kEndedLine);
        });
}
