#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

struct Notification {
    std::string name;
    const void* object = nullptr;
    // The user-info map (a JSON object), when the poster gave one.
    std::optional<nlohmann::json> userInfo;
};

inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";

// The default notification centre. Each addObserver is one more registration;
// removeObserver drops every registration of the observer for the name.
// Notifications are delivered synchronously on the posting thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    void addObserver(const void* observer, Handler handler, const std::string& name, const void* object);
    void removeObserver(const void* observer, const std::string& name, const void* object);
    void postNotificationName(const std::string& name, const void* object,
                              std::optional<nlohmann::json> userInfo = std::nullopt);
    size_t observerCount(const std::string& name) const;

private:
    struct Registration {
        const void* observer;
        Handler handler;
        std::string name;
        const void* object;
    };
    mutable std::mutex mutex_;
    std::vector<Registration> registrations_;
};

}  // namespace platform
