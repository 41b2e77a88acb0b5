#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "platform/main_queue.h"

namespace sim {

// Records every download; a test plays the network's part by reporting
// progress and completing each one, delivered through the main queue.
class SimHttpClient final : public platform::HttpClient {
public:
    struct Request {
        std::optional<std::string> urlText;           // operation with a URL text
        std::optional<platform::URLRequest> request;  // operation with a request
        std::optional<platform::DownloadDestinationCallback> destination;
        platform::DownloadProgressHandler progress;
        platform::DownloadCompletionHandler completion;
        bool completed = false;
        // What the destination asked to keep free, once asked.
        std::uint64_t keepFreeBytes = 0;
    };

    explicit SimHttpClient(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    void download(const std::string& urlText, platform::DownloadDestinationCallback destination,
                  platform::DownloadProgressHandler progress, platform::DownloadCompletionHandler completion) override {
        requests_.push_back(
            {urlText, std::nullopt, std::move(destination), std::move(progress), std::move(completion)});
    }
    void download(const platform::URLRequest& request, std::optional<platform::DownloadDestinationCallback> destination,
                  platform::DownloadProgressHandler progress, platform::DownloadCompletionHandler completion) override {
        requests_.push_back(
            {std::nullopt, request, std::move(destination), std::move(progress), std::move(completion)});
    }

    std::vector<Request>& requests() { return requests_; }

    void reportProgress(std::size_t index, double fraction) {
        auto progress = requests_.at(index).progress;
        if (progress) mainQueue_.async([progress, fraction] { progress(fraction); });
    }
    // Completes download `index` with `response`, once.
    void complete(std::size_t index, platform::DownloadResponse response) {
        auto& request = requests_.at(index);
        if (request.completed) return;
        request.completed = true;
        auto completion = request.completion;
        mainQueue_.async([completion, response = std::move(response)] { completion(response); });
    }
    // Completes download `index` as a success with `response`: the file the
    // client held at `heldAt` is stored where the download's destination
    // callback says, or stays there when the download named none. A
    // destination that refuses the download fails it instead, with no file.
    void completeWithFile(std::size_t index, platform::HTTPURLResponse response,
                          const std::string& heldAt = "/sim/http-client/download.tmp") {
        auto& request = requests_.at(index);
        const auto held = platform::URL::fileURLWithPath(heldAt);
        platform::DownloadResponse record;
        record.request = request.request ? *request.request : platform::URLRequest{};
        if (!request.request && request.urlText) record.request.url = platform::URL::fromString(*request.urlText);
        if (request.destination) {
            const auto destination = (*request.destination)(held, response);
            request.keepFreeBytes = destination.keepFreeBytes;
            if (destination.refused) {
                record.error = platform::Error{"sim", 1, "the download was refused"};
            } else {
                record.fileURL = destination.url;
            }
        } else {
            record.fileURL = held;
        }
        record.response = std::move(response);
        complete(index, std::move(record));
    }
    // Completes download `index` as a failure, with no file.
    void fail(std::size_t index, platform::Error error, std::optional<platform::HTTPURLResponse> response = {}) {
        auto& request = requests_.at(index);
        platform::DownloadResponse record;
        record.request = request.request ? *request.request : platform::URLRequest{};
        if (!request.request && request.urlText) record.request.url = platform::URL::fromString(*request.urlText);
        record.response = std::move(response);
        record.error = std::move(error);
        complete(index, std::move(record));
    }

private:
    platform::MainQueue& mainQueue_;
    std::vector<Request> requests_;
};

}  // namespace sim
