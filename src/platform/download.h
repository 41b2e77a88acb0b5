#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/url.h"

namespace platform {

class DownloadDelegate;

struct URLResponse {
    std::optional<URL> url;
    std::string mimeType;
    std::string suggestedFilename;
    // Header fields in the order received.
    std::vector<std::pair<std::string, std::string>> headerFields;
};

// A download the web engine performs. It reports to its delegate, held weakly.
class Download {
public:
    virtual ~Download() = default;
    virtual void setDelegate(std::weak_ptr<DownloadDelegate> delegate) = 0;
    // Stops the download (a failure to its delegate, nothing kept) once its
    // destination's file system has fewer free bytes than this while it runs.
    virtual void setKeepFreeBytes(std::uint64_t bytes) = 0;
};

class DownloadDelegate {
public:
    virtual ~DownloadDelegate() = default;
    // The completion must be called once, with the file URL to write to.
    virtual void decideDestinationUsingResponse(const std::shared_ptr<Download>& download, const URLResponse& response,
                                                const std::string& suggestedFilename,
                                                std::function<void(std::optional<URL>)> completionHandler) = 0;
    virtual void downloadDidFinish(const std::shared_ptr<Download>& download) = 0;
    virtual void didFailWithError(const std::shared_ptr<Download>& download, const Error& error,
                                  const std::optional<std::vector<unsigned char>>& resumeData) = 0;
};

}  // namespace platform
