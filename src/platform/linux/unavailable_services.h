#pragma once

#include "platform/main_queue.h"
#include "platform/push_client.h"

namespace linuxrt {

// Stand-in while the runtime has no push client: each request fails,
// honestly and on the main queue, as a missing service would.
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
