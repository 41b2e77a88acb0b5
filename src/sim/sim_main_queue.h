#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/main_queue.h"

namespace sim {

// The main queue on a virtual clock that only a test moves. Tasks run in
// deadline order, tasks with the same deadline in the order they were queued.
class SimMainQueue final : public platform::MainQueue {
public:
    void async(std::function<void()> task) override;
    void asyncAfter(double seconds, std::function<void()> task) override;

    // Runs every task due now, including those they queue for now; the clock stays.
    std::size_t runUntilIdle();
    // Moves the clock forward by `seconds`, running each task as its deadline is
    // passed, with the clock reading that deadline while it runs.
    std::size_t advance(double seconds);

    double now() const { return now_; }
    std::size_t pendingCount() const { return tasks_.size(); }
    std::optional<double> nextDeadline() const;
    // Drops every queued task without running it (a device being torn down).
    void discardPending();

private:
    // A task that keeps queueing work for now would otherwise never let a test finish.
    static constexpr std::size_t kMaxTasksPerRun = 100000;

    std::size_t runDueBy(double limit);

    using Key = std::pair<double, std::uint64_t>;
    std::map<Key, std::function<void()>> tasks_;
    double now_ = 0.0;
    std::uint64_t nextSequence_ = 0;
};

}  // namespace sim
