#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/url.h"
#include "platform/url_request.h"

namespace platform {

struct HTTPURLResponse {
    std::optional<URL> url;
    int statusCode = 0;
    // Header fields in the order received.
    std::vector<std::pair<std::string, std::string>> headerFields;
    // From Content-Disposition, else the URL's last path component; absent when neither names a file.
    std::optional<std::string> suggestedFilename;
};

// What a download's completion receives.
struct DownloadResponse {
    URLRequest request;
    std::optional<HTTPURLResponse> response;
    // Where the downloaded file was stored; absent when nothing was.
    std::optional<URL> fileURL;
    // Absent on success.
    std::optional<Error> error;
};

struct DownloadDestination {
    URL url;
    bool createIntermediateDirectories = true;
    bool removePreviousFile = true;
    // The client stops the download, keeping nothing of it, once the
    // destination's file system has fewer free bytes than this while the
    // body arrives; the completion gets an error.
    std::uint64_t keepFreeBytes = 0;
    // The download must not go on: the client ends it at once, keeping
    // nothing, and the completion gets an error.
    bool refused = false;
};

// Says where a finished download goes, given where the client holds it and the response.
using DownloadDestinationCallback =
    std::function<DownloadDestination(const URL& temporaryURL, const HTTPURLResponse& response)>;
using DownloadProgressHandler = std::function<void(double fractionCompleted)>;
using DownloadCompletionHandler = std::function<void(const DownloadResponse& response)>;

// Downloads files. Progress (when a handler is given) and the completion are
// delivered on the main queue; the completion exactly once, on success and on
// failure alike.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    // A GET of a URL text, with no body, no extra header fields and no cookies.
    // A text that is not a usable URL fails through the completion.
    virtual void download(const std::string& urlText, DownloadDestinationCallback destination,
                          DownloadProgressHandler progress, DownloadCompletionHandler completion) = 0;
    // The request as given (method, header fields, body), with the web
    // session's cookies for its URL, as the engine would have sent it. Header
    // fields about the connection itself (Host, Content-Length, ...) are the
    // client's own. A method or field HTTP cannot carry fails through the
    // completion, and nothing is sent. Without a destination the client keeps
    // the file where it chooses.
    virtual void download(const URLRequest& request, std::optional<DownloadDestinationCallback> destination,
                          DownloadProgressHandler progress, DownloadCompletionHandler completion) = 0;
};

}  // namespace platform
