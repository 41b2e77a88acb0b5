/*
 * Records each authorization request and queues the configured answer on the main queue.
 */
#include "sim/sim_user_notification_center.h"

namespace sim {

void SimUserNotificationCenter::requestAuthorizationWithOptions(
    unsigned options, std::function<void(bool, const std::optional<platform::Error>&)> completionHandler) {
    // Recorded before the early return, so requests without a handler are listed too.
    requests_.push_back({options, static_cast<bool>(completionHandler)});
    if (!completionHandler) return;
    // The answer is copied now; a later setAnswer does not alter one already queued.
    mainQueue_.async([completionHandler = std::move(completionHandler), granted = granted_, error = error_] {
        completionHandler(granted, error);
    });
}

void SimUserNotificationCenter::setAnswer(bool granted, std::optional<platform::Error> error) {
    granted_ = granted;
    error_ = std::move(error);
}

}  // namespace sim
