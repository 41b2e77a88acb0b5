#include "linux/base/stdout_log.h"

namespace linuxrt {

StdoutLog::~StdoutLog() {
    std::lock_guard lock(mutex_);
    if (idleSource_ != 0) g_source_remove(idleSource_);
    idleSource_ = 0;
    std::fflush(stream_);
}

void StdoutLog::writeLine(std::string_view line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputc('\n', stream_);
    // One pending flush covers every line written before it runs. Lowest of
    // the loop's priorities: the page's messages and the engine's drawing go first.
    if (idleSource_ == 0) {
        idleSource_ = g_idle_add_full(G_PRIORITY_LOW, &StdoutLog::flushWhenIdle, this, nullptr);
    }
}

void StdoutLog::flush() {
    std::lock_guard lock(mutex_);
    std::fflush(stream_);
}

gboolean StdoutLog::flushWhenIdle(gpointer self) {
    auto* log = static_cast<StdoutLog*>(self);
    std::lock_guard lock(log->mutex_);
    log->idleSource_ = 0;
    std::fflush(log->stream_);
    return G_SOURCE_REMOVE;
}

}  // namespace linuxrt
