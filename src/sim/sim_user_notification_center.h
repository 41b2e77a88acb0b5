#pragma once

#include <optional>
#include <vector>

#include "platform/application.h"
#include "platform/main_queue.h"

namespace sim {

struct SimAuthorizationRequest {
    unsigned options = 0;
    bool hadCompletion = false;
};

// Answers every authorization request with a configurable answer, on the main queue.
class SimUserNotificationCenter final : public platform::UserNotificationCenter {
public:
    explicit SimUserNotificationCenter(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    void requestAuthorizationWithOptions(
        unsigned options,
        std::function<void(bool granted, const std::optional<platform::Error>& error)> completionHandler) override;

    // The answer later requests get (granted, no error at start).
    void setAnswer(bool granted, std::optional<platform::Error> error = std::nullopt);
    const std::vector<SimAuthorizationRequest>& requests() const { return requests_; }

private:
    platform::MainQueue& mainQueue_;
    bool granted_ = true;
    std::optional<platform::Error> error_;
    std::vector<SimAuthorizationRequest> requests_;
};

}  // namespace sim
