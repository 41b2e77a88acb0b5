#pragma once

#include <string>

namespace platform {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A whole number from 0 to upperBound inclusive, uniformly drawn.
    virtual unsigned uniform(unsigned upperBound) = 0;
    // A new random UUID's text: 36 characters, upper-case hex in groups 8-4-4-4-12.
    virtual std::string uuidString() = 0;
};

}  // namespace platform
