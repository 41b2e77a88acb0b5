/*
 * Turns connection events into the next broker and delay. Both kinds of failure end in failed(),
 * which advances the counters that the other methods reset.
 */
#include "linux/agent/broker_failover.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "linux/base/retry_backoff.h"

namespace linuxrt {

BrokerFailover::BrokerFailover(std::size_t brokers, Draw draw) : brokers_(brokers), draw_(std::move(draw)) {
    if (brokers_ > 1) {
        const double last = static_cast<double>(brokers_ - 1);
        // The clamp keeps the index valid even if a draw returns its upper bound: with three
        // brokers, 3.0 becomes 2.
        current_ = static_cast<std::size_t>(std::clamp(std::floor(draw_(0, static_cast<double>(brokers_))), 0.0, last));
    }
}

void BrokerFailover::connected(Clock::time_point now) {
    // The round counts stay until connectionLost() sees that the connection held.
    failures_ = 0;
    connectedSince_ = now;
}

BrokerFailover::Next BrokerFailover::attemptFailed() { return failed(); }

BrokerFailover::Next BrokerFailover::connectionLost(Clock::time_point now) {
    if (now - connectedSince_ >= kHeldConnection) {
        failedInRound_ = 0;
        failedRounds_ = 0;
    }
    return failed();
}

bool BrokerFailover::waiting() const { return failures_ > 0 || failedInRound_ > 0 || failedRounds_ > 0; }

void BrokerFailover::startOver() {
    failures_ = 0;
    failedInRound_ = 0;
    failedRounds_ = 0;
}

BrokerFailover::Next BrokerFailover::failed() {
    const bool first = failures_ == 0;
    if (brokers_ == 1) return {0, retryDelay(failures_++, kFirstDelay, kLongestDelay), first};
    ++failures_;
    current_ = (current_ + 1) % brokers_;
    double delay = 0;
    // With three brokers, two failures give no delay; the third completes the round and pauses.
    if (++failedInRound_ >= brokers_) {
        failedInRound_ = 0;
        delay = retryDelay(failedRounds_++, kFirstDelay, kLongestDelay) * draw_(0.5, 1.5);
    }
    return {current_, delay, first};
}

}  // namespace linuxrt
