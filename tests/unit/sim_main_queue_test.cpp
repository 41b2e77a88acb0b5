/*
 * Exercises a simulated task queue and a simulated view tree. The queue tests submit closures that
 * record what ran, and at which simulated time, then drive the queue by hand: runUntilIdle() runs
 * what is due now, while advance() moves the clock. The view test follows a child's ownership
 * through a weak pointer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_main_queue.h"
#include "sim/sim_view.h"

// The timing tests of the app rely on these properties of the simulated queue.
namespace {

using sim::SimMainQueue;

TEST(SimMainQueue, RunsDueTasksInDeadlineThenSubmissionOrderWithoutMovingTheClock) {
    SimMainQueue queue;
    std::vector<std::string> ran;
    queue.asyncAfter(1.0, [&] { ran.push_back("1.0 first"); });
    queue.async([&] {
        ran.push_back("now first");
        queue.async([&] { ran.push_back("queued by a task"); });
    });
    queue.asyncAfter(1.0, [&] { ran.push_back("1.0 second"); });
    queue.async([&] { ran.push_back("now second"); });

    // The count takes in the task queued during the run: two submitted ones plus one. Both 1.0
    // tasks stay pending because the clock is still at 0.
    EXPECT_EQ(queue.runUntilIdle(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"now first", "now second", "queued by a task"}));
    EXPECT_EQ(queue.now(), 0.0);
    EXPECT_EQ(queue.pendingCount(), 2u);
}

TEST(SimMainQueue, AdvanceRunsEachTaskAtItsDeadline) {
    SimMainQueue queue;
    std::vector<std::pair<std::string, double>> ran;
    queue.asyncAfter(2.0, [&] { ran.emplace_back("2.0", queue.now()); });
    queue.asyncAfter(1.0, [&] {
        ran.emplace_back("1.0", queue.now());
        queue.asyncAfter(0.5, [&] { ran.emplace_back("1.5", queue.now()); });
    });

    queue.advance(0.999);
    EXPECT_TRUE(ran.empty());
    // 0.999 + 1.5 = 2.499 passes three deadlines. The nested delay counts from its task's own
    // time, 1.0 + 0.5 = 1.5, so it runs ahead of 2.0.
    queue.advance(1.5);
    EXPECT_EQ(ran, (std::vector<std::pair<std::string, double>>{{"1.0", 1.0}, {"1.5", 1.5}, {"2.0", 2.0}}));
    EXPECT_DOUBLE_EQ(queue.now(), 2.499);
}

TEST(SimMainQueue, TaskThatRequeuesItselfForeverStopsTheRun) {
    SimMainQueue queue;
    std::function<void()> again = [&] { queue.async(again); };
    queue.async(again);
    EXPECT_THROW(queue.runUntilIdle(), std::runtime_error);
    queue.discardPending();
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(SimView, SuperviewOwnsSubviewsAndMovingAViewReparentsIt) {
    auto first = std::make_shared<sim::SimView>();
    auto second = std::make_shared<sim::SimView>();
    std::weak_ptr<sim::SimView> child;
    {
        auto view = std::make_shared<sim::SimView>();
        child = view;
        first->addSubview(view);
        EXPECT_EQ(view->superview().get(), static_cast<platform::View*>(first.get()));
        second->addSubview(view);
    }
    ASSERT_FALSE(child.expired());
    EXPECT_TRUE(first->subviews().empty());
    ASSERT_EQ(second->subviews().size(), 1u);
    EXPECT_EQ(child.lock()->superview().get(), static_cast<platform::View*>(second.get()));

    // The superview holds the last lasting reference; lock() keeps the view alive just for this
    // statement.
    child.lock()->removeFromSuperview();
    EXPECT_TRUE(child.expired());
    EXPECT_TRUE(second->subviews().empty());
}

}  // namespace
