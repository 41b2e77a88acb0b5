#pragma once

#include <algorithm>
#include <cmath>

namespace linuxrt {

// The runtime's one back-off: `first` before the first retry, twice as long
// before each one after, never longer than `ceiling` (a first wait above the
// ceiling is kept as it is). The error view waits so before trying a page
// again (2 s up to a minute, the defaults); the push client before it tries
// its broker again, and between rounds of a broker list (1 s up to 30 s,
// agent/broker_failover.h). Pure, so that the schedule is checked without a
// display or a clock.
inline double retryDelay(unsigned retriesBefore, double first = 2.0, double ceiling = 60.0) {
    const double longest = std::max(first, ceiling);
    // ldexp overflows to infinity for a long outage, which the ceiling absorbs.
    return std::min(std::ldexp(first, static_cast<int>(std::min(retriesBefore, 1024u))), longest);
}

}  // namespace linuxrt
