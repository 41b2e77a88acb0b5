#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"

namespace platform {

// The push-messaging client.
class PushClient {
public:
    virtual ~PushClient() = default;
    // Subscribes this device to `topic`; returns at once. The completion runs
    // once, on the main queue, with the error when the subscription failed.
    virtual void subscribeToTopic(const std::string& topic,
                                  std::function<void(const std::optional<Error>&)> completion) = 0;
    // The device's messaging token ("" while there is none).
    virtual std::string token() const = 0;
};

}  // namespace platform
