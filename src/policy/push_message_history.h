#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/storage.h"

// The ids of the push messages shown lately, kept in the user defaults across
// launches. The broker delivers a message at least once: one it sent just
// before the app quit, or before the connection dropped, comes again on the
// next session, and the member must not see it twice. A message is
// remembered for kWindowSeconds, the longest the service keeps trying a
// message, and at most kMaxIds are kept, the newest.
class PushMessageHistory {
public:
    static constexpr const char* kDefaultsKey = "PushMessagesShown";
    static constexpr double kWindowSeconds = 7 * 24 * 60 * 60;
    static constexpr std::size_t kMaxIds = 1000;

    // `now` reads the wall clock in seconds: the history outlives the run, so a
    // clock that starts again with each launch would not do. Reads what
    // `defaults` keep once; one history per run writes them.
    PushMessageHistory(platform::UserDefaults& defaults, std::function<double()> now);

    // True when `id` was not shown within the window, and remembers it as
    // shown now; false for a message to drop.
    bool recordShown(const std::string& id);

    struct Shown {
        std::string id;
        double at;
    };

private:
    void save();

    platform::UserDefaults& defaults_;
    std::function<double()> now_;
    std::vector<Shown> shown_;  // oldest first
};
