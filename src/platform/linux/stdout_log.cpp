/*
 * Writes text, newline and flush under one lock, so threads sharing the log cannot mix their
 * lines.
 */
#include "platform/linux/stdout_log.h"

namespace linuxrt {

void StdoutLog::write(std::string_view line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
}

}  // namespace linuxrt
