#pragma once

#include <glib.h>

#include <cstdio>
#include <mutex>
#include <string_view>

#include "platform/log.h"

namespace linuxrt {

// The console is standard output: one line per diagnostic. Lines go into the
// stream's own buffer, which is written out once the main loop has nothing
// else to do, so a burst of bridge messages costs no system call per line;
// a reader on a pipe still sees each line as soon as the app is idle. Lines
// stay in order, with each other and with anything else the process prints
// on the same stream, and none is lost when the process ends: this log's end,
// std::exit and a return from main all write out the stream's buffer, and a
// SIGTERM or SIGINT ends the app through the same return.
class StdoutLog final : public platform::Log {
public:
    explicit StdoutLog(std::FILE* stream = stdout) : stream_(stream) {}
    ~StdoutLog() override;
    StdoutLog(const StdoutLog&) = delete;
    StdoutLog& operator=(const StdoutLog&) = delete;

    // Writes out what is buffered now.
    void flush();

protected:
    void writeLine(std::string_view line) override;

private:
    static gboolean flushWhenIdle(gpointer self);

    std::mutex mutex_;
    std::FILE* stream_;
    guint idleSource_ = 0;
};

}  // namespace linuxrt
