#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/download.h"

namespace sim {

// A download the simulated engine performs: it records the delegate it was
// given, and a test plays the engine by firing the delegate's callbacks.
// Each throws std::logic_error when there is no delegate to call.
class SimDownload final : public platform::Download, public std::enable_shared_from_this<SimDownload> {
public:
    void setDelegate(std::weak_ptr<platform::DownloadDelegate> delegate) override {
        delegate_ = std::move(delegate);
        ++setDelegateCount_;
    }

    void setKeepFreeBytes(std::uint64_t bytes) override { keepFreeBytes_ = bytes; }

    std::shared_ptr<platform::DownloadDelegate> delegate() const { return delegate_.lock(); }
    std::uint64_t keepFreeBytes() const { return keepFreeBytes_; }
    int setDelegateCount() const { return setDelegateCount_; }

    // Asks where to write; returns what the delegate answered, and throws
    // unless it answered exactly once before returning.
    std::optional<platform::URL> decideDestination(const std::string& suggestedFilename,
                                                   const platform::URLResponse& response = {}) {
        std::vector<std::optional<platform::URL>> answers;
        requireDelegate()->decideDestinationUsingResponse(
            shared_from_this(), response, suggestedFilename,
            [&answers](std::optional<platform::URL> url) { answers.push_back(std::move(url)); });
        if (answers.size() != 1) throw std::logic_error("decideDestination: the delegate did not answer exactly once");
        return answers.front();
    }
    void finish() { requireDelegate()->downloadDidFinish(shared_from_this()); }
    void fail(const platform::Error& error, std::optional<std::vector<unsigned char>> resumeData = std::nullopt) {
        requireDelegate()->didFailWithError(shared_from_this(), error, resumeData);
    }

private:
    std::shared_ptr<platform::DownloadDelegate> requireDelegate() const {
        auto delegate = delegate_.lock();
        if (!delegate) throw std::logic_error("SimDownload: no delegate");
        return delegate;
    }

    std::weak_ptr<platform::DownloadDelegate> delegate_;
    int setDelegateCount_ = 0;
    std::uint64_t keepFreeBytes_ = 0;
};

}  // namespace sim
