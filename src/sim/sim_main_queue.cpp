/*
 * Runs delayed tasks on a virtual clock, out of one map ordered by deadline and then by a rising
 * sequence number. Queueing only inserts into the map; runUntilIdle and advance both go through
 * runDueBy, which takes tasks from the front until the next deadline lies past its limit. Tasks
 * run on the caller's stack.
 */
#include "sim/sim_main_queue.h"

#include <stdexcept>

namespace sim {

void SimMainQueue::async(std::function<void()> task) { asyncAfter(0.0, std::move(task)); }

void SimMainQueue::asyncAfter(double seconds, std::function<void()> task) {
    // A negative or NaN delay counts as 0, so a task is never filed before the current time.
    const double delay = seconds > 0.0 ? seconds : 0.0;
    tasks_.emplace(Key{now_ + delay, nextSequence_++}, std::move(task));
}

std::size_t SimMainQueue::runUntilIdle() { return runDueBy(now_); }

std::size_t SimMainQueue::advance(double seconds) {
    const double target = seconds > 0.0 ? now_ + seconds : now_;
    const std::size_t ran = runDueBy(target);
    // runDueBy leaves the clock at the last deadline it ran. From 0 with one task at 2, advance(5)
    // runs it at 2 and this line moves the clock on to 5.
    now_ = target;
    return ran;
}

std::size_t SimMainQueue::runDueBy(double limit) {
    std::size_t ran = 0;
    while (!tasks_.empty() && tasks_.begin()->first.first <= limit) {
        // Tested before the next task is taken, so when this throws that task is still queued.
        if (ran == kMaxTasksPerRun) {
            throw std::runtime_error("SimMainQueue: tasks keep queueing work that is due at once");
        }
        auto node = tasks_.extract(tasks_.begin());
        if (node.key().first > now_) now_ = node.key().first;
        // Taken off the queue before it runs, so that it may queue more work.
        if (node.mapped()) node.mapped()();
        ++ran;
    }
    return ran;
}

std::optional<double> SimMainQueue::nextDeadline() const {
    if (tasks_.empty()) return std::nullopt;
    return tasks_.begin()->first.first;
}

void SimMainQueue::discardPending() {
    // Moved out first: a task's destructor may release objects that queue more.
    for (std::size_t round = 0; !tasks_.empty() && round < kMaxTasksPerRun; ++round) {
        auto dropped = std::move(tasks_);
        // A moved-from map has no guaranteed content, so it is emptied before the old tasks are
        // destroyed and can queue new ones.
        tasks_.clear();
        dropped.clear();
    }
}

}  // namespace sim
