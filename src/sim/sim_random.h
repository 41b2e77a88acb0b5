#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/random_source.h"

namespace sim {

// Hands out the numbers and UUIDs a test queued; after those, numbers count
// up from 0 (wrapping at the bound) and UUIDs count up from 1, so runs repeat.
class SimRandom final : public platform::RandomSource {
public:
    void queueNumber(unsigned number) { numbers_.push_back(number); }
    void queueUUID(std::string uuid) { uuids_.push_back(std::move(uuid)); }

    unsigned uniform(unsigned upperBound) override {
        upperBounds_.push_back(upperBound);
        if (!numbers_.empty()) {
            const unsigned n = numbers_.front();
            numbers_.pop_front();
            return n;
        }
        return nextNumber_++ % (upperBound + 1);
    }
    // The bound of every uniform() call, in order.
    const std::vector<unsigned>& upperBounds() const { return upperBounds_; }
    std::string uuidString() override {
        if (!uuids_.empty()) {
            std::string uuid = uuids_.front();
            uuids_.pop_front();
            return uuid;
        }
        char text[37];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012llX", ++nextUUID_);
        return text;
    }

private:
    std::deque<unsigned> numbers_;
    std::vector<unsigned> upperBounds_;
    std::deque<std::string> uuids_;
    unsigned nextNumber_ = 0;
    unsigned long long nextUUID_ = 0;
};

}  // namespace sim
