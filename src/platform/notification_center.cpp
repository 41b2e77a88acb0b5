/*
 * Keeps a list of registrations and delivers a posted notification by calling the matching
 * handlers in the order they were added. One mutex guards the list, and a post holds it only while
 * it copies out the handlers to run.
 */
#include "platform/notification_center.h"

#include <algorithm>

namespace platform {

void NotificationCenter::addObserver(const void* observer, Handler handler, const std::string& name,
                                     const void* object) {
    std::lock_guard lock(mutex_);
    registrations_.push_back({observer, std::move(handler), name, object});
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name, const void* object) {
    std::lock_guard lock(mutex_);
    // A null object widens the removal to every object under that name, while a non-null one
    // leaves registrations made with a null object in place.
    std::erase_if(registrations_, [&](const Registration& r) {
        return r.observer == observer && r.name == name && (object == nullptr || r.object == object);
    });
}

void NotificationCenter::postNotificationName(const std::string& name, const void* object,
                                              std::optional<nlohmann::json> userInfo) {
    std::vector<Handler> handlers;
    {
        // Handlers run outside the lock so that they may add or remove observers.
        std::lock_guard lock(mutex_);
        for (const auto& r : registrations_) {
            // A registration with a null object hears the name from any poster. The handler is
            // copied, so one removed during this post is still called in it.
            if (r.name == name && (r.object == nullptr || r.object == object)) handlers.push_back(r.handler);
        }
    }
    const Notification notification{name, object, std::move(userInfo)};
    for (const auto& handler : handlers) handler(notification);
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(registrations_.begin(), registrations_.end(), [&](const auto& r) { return r.name == name; }));
}

}  // namespace platform
