#include <gtest/gtest.h>

#include "linux/base/retry_backoff.h"

namespace {

using linuxrt::retryDelay;

struct DelayCase {
    unsigned retriesBefore;
    double first;
    double expected;
};

TEST(RetryBackoff, DoublesFromTheFirstWaitUpToAMinute) {
    const DelayCase cases[] = {
        {0, 2, 2},
        {1, 2, 4},
        {2, 2, 8},
        {3, 2, 16},
        {4, 2, 32},
        {5, 2, 60},
        {6, 2, 60},
        {4000, 2, 60},
        {4294967295u, 2, 60},
        // A first wait longer than the ceiling stays the wait.
        {0, 600, 600},
        {3, 600, 600},
        {0, 45, 45},
        {1, 45, 60},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(retryDelay(c.retriesBefore, c.first), c.expected)
            << "retries before: " << c.retriesBefore << ", first wait: " << c.first;
    }
}

}  // namespace
