#pragma once

#include <functional>

namespace platform {

// The main dispatch queue: each task runs once on the main thread, after the
// current callback, not before its deadline.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void async(std::function<void()> task) = 0;
    virtual void asyncAfter(double seconds, std::function<void()> task) = 0;
};

}  // namespace platform
