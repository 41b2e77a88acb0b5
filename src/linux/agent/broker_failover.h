#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace linuxrt {

// Which broker of the list the push client tries next, and how long it waits
// first. With one broker: the same one again, after the runtime's back-off
// (retry_backoff.h). With several (a cluster's nodes): the next one at once,
// until each has failed once in a row; then a pause that grows with the
// rounds that failed, drawn between half and one and a half times the
// back-off so that a cluster coming back is not met by all its devices at
// once. A connection that held for kHeldConnection starts the rounds over:
// brokers that take a device and drop it at once are not gone round without
// a pause.
//
// No network and no clock of its own: the client reports each event with its
// time, and the random draws come from `draw`, so that a schedule is checked
// as a table.
class BrokerFailover {
public:
    using Clock = std::chrono::steady_clock;
    // A number drawn uniformly from [low, high).
    using Draw = std::function<double(double low, double high)>;

    static constexpr Clock::duration kHeldConnection = std::chrono::seconds(30);
    // The back-off's first wait and its longest, in seconds; libmosquitto's
    // own reconnections start and end at the same.
    static constexpr double kFirstDelay = 1.0;
    static constexpr double kLongestDelay = 30.0;

    struct Next {
        std::size_t broker;
        double delay;  // seconds
        // The first failure since a connection or a fresh start: the one the log tells of.
        bool first;
    };

    // `brokers` is at least one. With several, the first is drawn: devices
    // spread over a cluster's members.
    BrokerFailover(std::size_t brokers, Draw draw);

    // The broker to connect to now.
    std::size_t current() const { return current_; }

    void connected(Clock::time_point now);
    // An attempt that did not get a connection: refused, unreachable, dropped
    // before it was up.
    Next attemptFailed();
    // The connection, up since connected(), was lost at `now`.
    Next connectionLost(Clock::time_point now);
    // Whether failures are still counted: until a fresh start, and with one
    // broker until a connection. A client not connected is then waiting out
    // a back-off.
    bool waiting() const;
    // Forgets the failures: the next attempt, on the current broker, is a fresh start.
    void startOver();

private:
    Next failed();

    const std::size_t brokers_;
    Draw draw_;
    std::size_t current_ = 0;
    unsigned failures_ = 0;
    // Brokers that failed in a row in this round, and whole rounds that failed.
    std::size_t failedInRound_ = 0;
    unsigned failedRounds_ = 0;
    Clock::time_point connectedSince_{};
};

}  // namespace linuxrt
