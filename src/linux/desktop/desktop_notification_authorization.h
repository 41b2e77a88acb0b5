#pragma once

#include "platform/application.h"
#include "platform/main_queue.h"

namespace linuxrt {

// Desktop notifications need no permission from the user: every request is
// granted, answered on the main queue like a real authorization would be.
class DesktopNotificationAuthorization final : public platform::UserNotificationCenter {
public:
    explicit DesktopNotificationAuthorization(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    void requestAuthorizationWithOptions(
        unsigned options,
        std::function<void(bool granted, const std::optional<platform::Error>& error)> completionHandler) override {
        (void)options;
        if (!completionHandler) return;
        mainQueue_.async([completion = std::move(completionHandler)] { completion(true, std::nullopt); });
    }

private:
    platform::MainQueue& mainQueue_;
};

}  // namespace linuxrt
