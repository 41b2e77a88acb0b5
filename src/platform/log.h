#pragma once

#include <string_view>

namespace platform {

// The console: one diagnostic line per call, written as given.
class Log {
public:
    virtual ~Log() = default;
    virtual void write(std::string_view line) = 0;
};

}  // namespace platform
