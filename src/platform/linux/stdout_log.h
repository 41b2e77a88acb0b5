#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

#include "platform/log.h"

namespace linuxrt {

// The console is standard output: one line per diagnostic, flushed at once so
// that a reader on a pipe sees each line as it happens.
class StdoutLog final : public platform::Log {
public:
    explicit StdoutLog(std::FILE* stream = stdout) : stream_(stream) {}
    void write(std::string_view line) override;

private:
    std::mutex mutex_;
    std::FILE* stream_;
};

}  // namespace linuxrt
