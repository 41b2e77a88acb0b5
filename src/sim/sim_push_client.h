/*
 * Holds each topic subscription with its completion until answer is called with its index. The
 * completion then goes through the main queue instead of running inline, so the caller sees the
 * result only once that queue runs. Indexes follow the order of subscribeToTopic calls.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/main_queue.h"
#include "platform/push_client.h"

namespace sim {

// Records subscriptions; a test answers each through the main queue.
class SimPushClient final : public platform::PushClient {
public:
    struct Subscription {
        std::string topic;
        std::function<void(const std::optional<platform::Error>&)> completion;
        bool answered = false;
    };

    // The queue is held by reference and must outlive this client.
    explicit SimPushClient(platform::MainQueue& mainQueue) : mainQueue_(mainQueue) {}

    void subscribeToTopic(const std::string& topic,
                          std::function<void(const std::optional<platform::Error>&)> completion) override {
        subscriptions_.push_back({topic, std::move(completion)});
    }
    std::string token() const override { return token_; }

    void setToken(std::string token) { token_ = std::move(token); }
    std::vector<Subscription>& subscriptions() { return subscriptions_; }
    void answer(std::size_t index, std::optional<platform::Error> error = std::nullopt) {
        // An index past the end throws std::out_of_range.
        auto& subscription = subscriptions_.at(index);
        if (subscription.answered) return;
        // A subscription is answered once: a second call returns early, even with a different
        // error, and this holds for an empty completion too.
        subscription.answered = true;
        // The queued task gets its own copy, because a reference into the vector could dangle once
        // a new subscription makes it grow.
        auto completion = subscription.completion;
        if (completion) mainQueue_.async([completion, error] { completion(error); });
    }

private:
    platform::MainQueue& mainQueue_;
    std::vector<Subscription> subscriptions_;
    std::string token_;
};

}  // namespace sim
