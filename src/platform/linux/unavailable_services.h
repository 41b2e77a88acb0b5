#pragma once

#include "platform/http_client.h"
#include "platform/main_queue.h"
#include "platform/photo_album.h"
#include "platform/push_client.h"

namespace linuxrt {

// Stand-ins while the runtime has no HTTP client, photo album or push client:
// each request fails, honestly and on the main queue, as a missing service would.
class UnavailableHttpClient final : public platform::HttpClient {
public:
    explicit UnavailableHttpClient(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}
    void download(const std::string& urlText, platform::DownloadDestinationCallback,
                  platform::DownloadProgressHandler, platform::DownloadCompletionHandler completion) override {
        fail(platform::URLRequest{platform::URL::fromString(urlText)}, std::move(completion));
    }
    void download(const platform::URLRequest& request, std::optional<platform::DownloadDestinationCallback>,
                  platform::DownloadProgressHandler, platform::DownloadCompletionHandler completion) override {
        fail(request, std::move(completion));
    }

private:
    void fail(platform::URLRequest request, platform::DownloadCompletionHandler completion) {
        mainQueue_.async([request = std::move(request), completion = std::move(completion)] {
            platform::DownloadResponse response;
            response.request = request;
            response.error = platform::Error{"vantorell", 1, "downloads are not available"};
            completion(response);
        });
    }
    platform::MainQueue& mainQueue_;
};

class UnavailablePhotoAlbum final : public platform::PhotoAlbum {
public:
    void writeImageToSavedPhotosAlbum(const std::shared_ptr<platform::Image>&) override {}
    bool videoAtPathIsCompatibleWithSavedPhotosAlbum(const std::string&) override { return false; }
    void saveVideoAtPathToSavedPhotosAlbum(const std::string&) override {}
};

class UnavailablePushClient final : public platform::PushClient {
public:
    explicit UnavailablePushClient(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}
    void subscribeToTopic(const std::string&, std::function<void(const std::optional<platform::Error>&)> completion) override {
        if (!completion) return;
        mainQueue_.async([completion = std::move(completion)] {
            completion(platform::Error{"vantorell", 1, "push messaging is not available"});
        });
    }
    std::string token() const override { return ""; }

private:
    platform::MainQueue& mainQueue_;
};

}  // namespace linuxrt
