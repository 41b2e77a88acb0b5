/*
 * Drives the choice of the next broker and the pause before it through scripted events, with
 * random numbers and clock both under the test's control. A table row gives the draws and the
 * steps; after every failure or loss the test compares the broker, the delay and the first flag,
 * and after every step the waiting flag. At the end the recorded ranges show what each draw was
 * asked for. No real time passes, since the time points are made up.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "linux/agent/broker_failover.h"

namespace {

using namespace std::chrono_literals;
using linuxrt::BrokerFailover;

// Hands out the scripted numbers in order and records what each draw was for.
class ScriptedDraws {
public:
    explicit ScriptedDraws(std::vector<double> values) : values_(values.begin(), values.end()) {}

    BrokerFailover::Draw draw() {
        // The returned function holds a pointer to this object, so the object must outlive the
        // BrokerFailover that draws from it. The tests declare it first for that reason.
        return [this](double low, double high) {
            ranges.emplace_back(low, high);
            // An unexpected draw is reported as a failure and answered with the lower bound;
            // taking from the empty deque would be undefined behaviour.
            if (values_.empty()) {
                ADD_FAILURE() << "a draw from [" << low << ", " << high << ") beyond the script";
                return low;
            }
            const double value = values_.front();
            values_.pop_front();
            return value;
        };
    }
    std::size_t left() const { return values_.size(); }

    std::vector<std::pair<double, double>> ranges;

private:
    std::deque<double> values_;
};

enum class Event { attemptFailed, connected, lost, startOver };

// One event and the state expected after it. The fields from broker to first are compared only for
// a failed attempt or a loss; waiting is compared after all four events.
struct Step {
    Event event;
    // For `lost`: how long the connection was up.
    BrokerFailover::Clock::duration up = 0s;
    // What follows a failure.
    std::size_t broker = 0;
    double delay = 0;
    // True for the first failure since the start, a connection or a fresh start, and false for
    // those that follow.
    bool first = false;
    bool waiting = true;
};

Step failed(std::size_t broker, double delay, bool first) { return {Event::attemptFailed, 0s, broker, delay, first}; }
Step lost(BrokerFailover::Clock::duration up, std::size_t broker, double delay, bool first) {
    return {Event::lost, up, broker, delay, first};
}
// The expected flag is a parameter because it differs: after connecting, the rows with one broker
// expect false and those with two expect true.
Step connected(bool waiting) { return {Event::connected, 0s, 0, 0, false, waiting}; }
Step startOver() { return {Event::startOver, 0s, 0, 0, false, false}; }

struct Case {
    const char* name;
    std::size_t brokers;
    // The first broker's draw (with several), then each round's jitter.
    std::vector<double> draws;
    std::size_t start;
    std::vector<Step> steps;
};

TEST(BrokerFailover, NextBrokerAndDelayFollowEachEvent) {
    // In the three-broker row the draw 1.7 picks broker 1. Failures move to 2 and 0 without delay,
    // and coming back to 1 completes a round: the pauses are 1 x 0.5 = 0.5, then 2 x 1.5 = 3, then
    // 4 x 1.0 = 4. The two rows around 30 s differ by one millisecond: held long enough, the next
    // round pauses 1 again, otherwise 2. After the fresh start on broker 1 the round is counted
    // from there, so the return to 1 pauses 1.
    const Case cases[] = {
        {"one broker: the runtime's back-off, doubling to 30 s, and no draw",
         1,
         {},
         0,
         {failed(0, 1, true), failed(0, 2, false), failed(0, 4, false), failed(0, 8, false), failed(0, 16, false),
          failed(0, 30, false), failed(0, 30, false)}},
        {"one broker: a connection starts the back-off over, however short",
         1,
         {},
         0,
         {failed(0, 1, true), failed(0, 2, false), connected(false), lost(1s, 0, 1, true), failed(0, 2, false)}},
        {"one broker: a fresh start forgets the failures",
         1,
         {},
         0,
         {failed(0, 1, true), failed(0, 2, false), startOver(), failed(0, 1, true)}},
        {"three brokers: the next at once, a jittered pause after each whole round",
         3,
         {1.7, 0.5, 1.5, 1.0},
         1,
         {failed(2, 0, true), failed(0, 0, false), failed(1, 0.5, false), failed(2, 0, false), failed(0, 0, false),
          failed(1, 3, false), failed(2, 0, false), failed(0, 0, false), failed(1, 4, false)}},
        {"two brokers: a connection held 30 s starts the rounds over",
         2,
         {0.2, 1.0, 1.0},
         0,
         {failed(1, 0, true), failed(0, 1, false), connected(true), lost(30s, 1, 0, true), failed(0, 1, false)}},
        {"two brokers: one dropped sooner keeps the rounds counted, so the pause grows",
         2,
         {0.2, 1.0, 1.0},
         0,
         {failed(1, 0, true), failed(0, 1, false), connected(true), lost(30s - 1ms, 1, 0, true), failed(0, 2, false)}},
        {"two brokers: a fresh start keeps the broker and forgets the rounds",
         2,
         {0.0, 1.0, 1.0},
         0,
         {failed(1, 0, true), failed(0, 1, false), failed(1, 0, false), startOver(), failed(0, 0, true),
          failed(1, 1, false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDraws draws(c.draws);
        BrokerFailover failover(c.brokers, draws.draw());
        EXPECT_EQ(failover.current(), c.start);
        EXPECT_FALSE(failover.waiting());
        // The exact start does not matter, as only differences count.
        auto now = BrokerFailover::Clock::time_point{} + 1000s;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& step = c.steps[i];
            switch (step.event) {
                case Event::connected: failover.connected(now); break;
                case Event::startOver: failover.startOver(); break;
                case Event::attemptFailed:
                case Event::lost: {
                    // Moves the clock by the time the connection was up, so the loss is seen
                    // exactly that long after the connected event before it. For a failed attempt
                    // the step is zero.
                    now += step.up;
                    const auto next =
                        step.event == Event::lost ? failover.connectionLost(now) : failover.attemptFailed();
                    EXPECT_EQ(next.broker, step.broker);
                    EXPECT_DOUBLE_EQ(next.delay, step.delay);
                    EXPECT_EQ(next.first, step.first);
                    EXPECT_EQ(failover.current(), step.broker);
                    break;
                }
            }
            EXPECT_EQ(failover.waiting(), step.waiting);
        }
        // Together with the failure on a surplus draw, this pins the exact number of draws; the
        // one-broker rows have an empty script and so may not draw at all.
        EXPECT_EQ(draws.left(), 0u) << "scripted draws not made";
        // The first draw picks among the brokers; every other scales a pause.
        for (std::size_t i = 0; i < draws.ranges.size(); ++i) {
            // The upper bound is the broker count, and the jitter runs from half to one and a half
            // times the pause. With one broker there is no opening draw to expect.
            const auto expected =
                i == 0 && c.brokers > 1 ? std::pair{0.0, static_cast<double>(c.brokers)} : std::pair{0.5, 1.5};
            EXPECT_EQ(draws.ranges[i], expected) << "draw " << i + 1;
        }
    }
}

TEST(BrokerFailover, TheFirstBrokerIsDrawnOverTheWholeList) {
    const struct {
        double drawn;
        std::size_t start;
    } cases[] = {{0.0, 0}, {0.999, 0}, {1.0, 1}, {2.5, 2}, {2.999, 2}};
    for (const auto& c : cases) {
        ScriptedDraws draws({c.drawn});
        const BrokerFailover failover(3, draws.draw());
        EXPECT_EQ(failover.current(), c.start) << "drawn " << c.drawn;
    }
}

}  // namespace
