#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/log.h"

namespace linuxrt {

// The topics the page subscribed the device to, kept in the data dir
// ("push-topics.json", a JSON array, mode 0600) so that every connection and
// every launch subscribes to them again. Each topic is kept once, in the
// order the page first sent it.
class PushTopicStore {
public:
    // Reads the list kept in `stateDir`. A list the rules would now refuse
    // part of is kept again without that part: an older run may have kept
    // what a page may no longer ask for.
    PushTopicStore(std::string stateDir, platform::Log& log);

    const std::vector<std::string>& topics() const { return topics_; }
    // Kept topics the rules now refuse: the broker's session may still hold
    // them, so they are to be taken off it too.
    const std::vector<std::string>& refused() const { return refused_; }

    // At most this many topics are kept: every connection subscribes them all
    // again, and any peer of the session bus may ask for one.
    static constexpr std::size_t kMaxTopics = 100;

    // Adds `topic`, when it is not there yet, and keeps the list at once, so
    // that it is subscribed at the next connection even when this one is down.
    // False, with one line, when the list is full and `topic` not on it.
    bool add(const std::string& topic);

private:
    void load();
    void keep();

    const std::string path_;
    platform::Log& log_;
    std::vector<std::string> topics_;
    std::vector<std::string> refused_;
};

}  // namespace linuxrt
